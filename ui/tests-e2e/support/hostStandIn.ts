/**
 * A stand-in for the desktop host's page bridge, for driving the UI's host side in Chromium:
 * the `invoke` message handler answering the credential commands (kept in sessionStorage under
 * its own key, so they outlive a reload like the host's store does), every call recorded in
 * window.__hostCalls. The real bridge is exercised by the desktop tests.
 */
import type { Page } from 'playwright-core'

export interface HostCall {
  cmd: string
  args?: Record<string, unknown>
}

export async function installHostStandIn(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const KEY = '__host_secrets'
    const read = (): Record<string, string> => JSON.parse(sessionStorage.getItem(KEY) ?? '{}')
    const calls: Array<{ cmd: string; args?: Record<string, unknown> }> = []
    ;(window as unknown as { __hostCalls: typeof calls }).__hostCalls = calls
    const invoke = {
      postMessage(message: { cmd: string; args?: { name?: string; value?: string } }) {
        calls.push({ cmd: message.cmd, args: message.args?.name ? { name: message.args.name } : undefined })
        const secrets = read()
        const name = message.args?.name ?? ''
        switch (message.cmd) {
          case 'secret_get':
            return Promise.resolve(secrets[name] ?? null)
          case 'secret_set':
            secrets[name] = message.args?.value ?? ''
            sessionStorage.setItem(KEY, JSON.stringify(secrets))
            return Promise.resolve(null)
          case 'secret_delete':
            delete secrets[name]
            sessionStorage.setItem(KEY, JSON.stringify(secrets))
            return Promise.resolve(null)
          default:
            return Promise.reject(new Error('Unknown command: ' + message.cmd))
        }
      },
    }
    ;(window as unknown as { webkit: unknown }).webkit = { messageHandlers: { invoke } }
  })
}

/** Sends a host event the way the host does: a DOM event "host:<name>" on window. */
export function sendHostEvent(page: Page, name: string, detail: unknown): Promise<void> {
  return page.evaluate(([eventName, eventDetail]) => {
    window.dispatchEvent(new CustomEvent('host:' + eventName, { detail: eventDetail }))
  }, [name, detail] as const)
}

export function hostCalls(page: Page): Promise<HostCall[]> {
  return page.evaluate(() => (window as unknown as { __hostCalls: HostCall[] }).__hostCalls)
}
