import { afterEach, describe, expect, it, vi } from 'vitest'
import { exitForRelaunch, HostUnavailableError, isHostAvailable, onHostEvent, secretDelete, secretGet, secretSet } from './host'

type Message = { cmd: string; args?: unknown }

function installBridge(answer: (message: Message) => Promise<unknown>) {
  const postMessage = vi.fn(answer)
  ;(window as { webkit?: unknown }).webkit = { messageHandlers: { invoke: { postMessage } } }
  return postMessage
}

afterEach(() => {
  delete (window as { webkit?: unknown }).webkit
})

describe('outside the desktop host', () => {
  it('commands fail cleanly and listening throws HostUnavailableError', async () => {
    expect(isHostAvailable()).toBe(false)
    await expect(secretGet('access_token')).rejects.toBeInstanceOf(HostUnavailableError)
    await expect(exitForRelaunch()).rejects.toBeInstanceOf(HostUnavailableError)
    expect(() => onHostEvent('navigate', () => {})).toThrow(HostUnavailableError)
  })
})

describe('inside the desktop host', () => {
  it.each([
    ['exit_for_relaunch', () => exitForRelaunch(), { cmd: 'exit_for_relaunch' }, null],
    ['secret_get', () => secretGet('access_token'), { cmd: 'secret_get', args: { name: 'access_token' } }, 'tok'],
    ['secret_set', () => secretSet('access_token', 'v'), { cmd: 'secret_set', args: { name: 'access_token', value: 'v' } }, undefined],
    ['secret_delete', () => secretDelete('access_token'), { cmd: 'secret_delete', args: { name: 'access_token' } }, undefined],
  ])('%s posts its message and returns the answer', async (_name, call, message, expected) => {
    const postMessage = installBridge(async (sent) => (sent.cmd === 'secret_get' ? 'tok' : null))
    expect(await call()).toBe(expected)
    expect(postMessage).toHaveBeenCalledWith(message)
  })

  it('secret_get of a missing entry is null', async () => {
    installBridge(async () => null)
    expect(await secretGet('nothing')).toBeNull()
  })

  it('a refused command rejects with the host message', async () => {
    installBridge(() => Promise.reject('Unknown command: secret_get'))
    await expect(secretGet('x')).rejects.toThrow('Unknown command: secret_get')
  })

  it('host events arrive as "host:<name>" DOM events until the listener is removed', () => {
    installBridge(async () => null)
    const seen: unknown[] = []
    const remove = onHostEvent('navigate-with-params', (detail) => seen.push(detail))
    window.dispatchEvent(new CustomEvent('host:navigate-with-params', { detail: { route: '/search', params: 'L2E' } }))
    remove()
    window.dispatchEvent(new CustomEvent('host:navigate-with-params', { detail: { route: '/x', params: 'y' } }))
    expect(seen).toEqual([{ route: '/search', params: 'L2E' }])
  })
})
