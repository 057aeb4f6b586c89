/**
 * The bridge to the desktop host. This is the only module that knows how the host is reached:
 * commands go through the WebKit script message handler `invoke` (its postMessage returns a
 * promise that resolves with the command's JSON value or rejects with an error message); host
 * events arrive as DOM events named "host:<name>" on window.
 *
 * Outside the host (a plain browser) there is no handler: commands reject with
 * HostUnavailableError and listening for events throws it, so callers can log and carry on.
 */

export type HostEventName = 'navigate' | 'navigate-with-params' | 'trigger-text-select'

export interface NavigateWithParams {
  route: string
  params: string
}

export interface HostEventDetail {
  navigate: string
  'navigate-with-params': NavigateWithParams
  'trigger-text-select': string
}

export class HostUnavailableError extends Error {
  constructor() {
    super('desktop host bridge is not available')
    this.name = 'HostUnavailableError'
  }
}

interface InvokeHandler {
  postMessage(message: { cmd: string; args?: unknown }): Promise<unknown>
}

function invokeHandler(): InvokeHandler | null {
  const w = window as unknown as { webkit?: { messageHandlers?: { invoke?: InvokeHandler } } }
  const handler = w.webkit?.messageHandlers?.invoke
  return handler && typeof handler.postMessage === 'function' ? handler : null
}

/** True when the page runs inside the desktop host. */
export function isHostAvailable(): boolean {
  return invokeHandler() !== null
}

/** Calls a host command; rejects with HostUnavailableError outside the host. */
export async function invokeHost<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const handler = invokeHandler()
  if (!handler) throw new HostUnavailableError()
  const message = args === undefined ? { cmd } : { cmd, args }
  try {
    return (await handler.postMessage(message)) as T
  } catch (err) {
    throw err instanceof Error ? err : new Error(String(err))
  }
}

export function exitForRelaunch(): Promise<null> {
  return invokeHost<null>('exit_for_relaunch')
}

export async function secretGet(name: string): Promise<string | null> {
  const value = await invokeHost<unknown>('secret_get', { name })
  return typeof value === 'string' ? value : null
}

export async function secretSet(name: string, value: string): Promise<void> {
  await invokeHost('secret_set', { name, value })
}

export async function secretDelete(name: string): Promise<void> {
  await invokeHost('secret_delete', { name })
}

/**
 * Listens for one host event. Returns the function that removes the listener.
 * Throws HostUnavailableError outside the host.
 */
export function onHostEvent<N extends HostEventName>(
  name: N,
  handler: (detail: HostEventDetail[N]) => void,
): () => void {
  if (!isHostAvailable()) throw new HostUnavailableError()
  const listener = (event: Event) => handler((event as CustomEvent<HostEventDetail[N]>).detail)
  window.addEventListener(`host:${name}`, listener)
  return () => window.removeEventListener(`host:${name}`, listener)
}
