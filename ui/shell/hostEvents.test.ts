import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { createHostEventHandlers, SEARCH_FIELD_SELECTOR } from './hostEvents'

const View = { render: () => null }

function makeRouter(): Router {
  return createRouter({
    history: createMemoryHistory(),
    routes: ['/', '/search', '/settings'].map((path) => ({ path, component: View })),
  })
}

beforeEach(() => {
  vi.useFakeTimers()
  document.body.innerHTML = '<div class="search-input"><input id="field" /></div><input id="other" />'
})
afterEach(() => {
  vi.useRealTimers()
  delete (window as { webkit?: unknown }).webkit
})

describe('host events', () => {
  it('navigate goes to a new path and focuses the search field 100 ms later', async () => {
    const router = makeRouter()
    await router.push('/settings')
    const handlers = createHostEventHandlers(router, () => router.currentRoute.value.path)
    vi.spyOn(console, 'log').mockImplementation(() => {})
    handlers.onNavigate('/search?L2E=')
    await vi.advanceTimersByTimeAsync(0)
    expect(router.currentRoute.value.fullPath).toBe('/search?L2E=')
    await vi.advanceTimersByTimeAsync(99)
    expect(document.activeElement?.id).not.toBe('field')
    await vi.advanceTimersByTimeAsync(1)
    expect(document.activeElement?.id).toBe('field')
  })

  it.each(['', '/settings'])('navigate with %j changes nothing and focuses nothing', async (payload) => {
    const router = makeRouter()
    await router.push('/settings')
    const push = vi.spyOn(router, 'push')
    vi.spyOn(console, 'log').mockImplementation(() => {})
    createHostEventHandlers(router, () => router.currentRoute.value.path).onNavigate(payload)
    await vi.advanceTimersByTimeAsync(500)
    expect(push).not.toHaveBeenCalled()
    expect(document.activeElement).toBe(document.body)
  })

  it.each([
    { route: '/search', params: '' },
    { route: '', params: 'abc' },
  ])('navigate-with-params %o does nothing', async (detail) => {
    const router = makeRouter()
    await router.push('/settings')
    const push = vi.spyOn(router, 'push')
    const before = location.href
    createHostEventHandlers(router, () => router.currentRoute.value.path).onNavigateWithParams(detail)
    await vi.advanceTimersByTimeAsync(500)
    expect(push).not.toHaveBeenCalled()
    expect(location.href).toBe(before)
  })

  it('navigate-with-params to another route passes the parameter as a name with an empty value', async () => {
    const router = makeRouter()
    await router.push('/settings')
    createHostEventHandlers(router, () => router.currentRoute.value.path).onNavigateWithParams({
      route: '/search',
      params: 'L2hvbWUvdQ',
    })
    await vi.advanceTimersByTimeAsync(0)
    expect(router.currentRoute.value.query).toEqual({ L2hvbWUvdQ: '' })
    await vi.advanceTimersByTimeAsync(100)
    expect(document.activeElement?.id).toBe('field')
  })

  it('trigger-text-select dispatches Alt + "/" on the document 200 ms later', async () => {
    const seen: KeyboardEvent[] = []
    const listener = (event: Event) => seen.push(event as KeyboardEvent)
    document.addEventListener('keydown', listener)
    createHostEventHandlers(makeRouter(), () => '/').onTriggerTextSelect()
    await vi.advanceTimersByTimeAsync(199)
    expect(seen).toHaveLength(0)
    await vi.advanceTimersByTimeAsync(1)
    document.removeEventListener('keydown', listener)
    expect(seen).toHaveLength(1)
    const [event] = seen
    expect([event.key, event.code, event.altKey, event.ctrlKey, event.shiftKey, event.metaKey]).toEqual(['/', 'Slash', true, false, false, false])
    expect([event.bubbles, event.cancelable]).toEqual([true, true])
  })

  it('dispose stops pending timers and removes the listeners', async () => {
    ;(window as { webkit?: unknown }).webkit = { messageHandlers: { invoke: { postMessage: async () => null } } }
    const seen = vi.fn()
    document.addEventListener('keydown', seen)
    vi.spyOn(console, 'log').mockImplementation(() => {})
    const handlers = createHostEventHandlers(makeRouter(), () => '/')
    handlers.listenNavigate()
    handlers.listenOthers()
    window.dispatchEvent(new CustomEvent('host:trigger-text-select', { detail: '' }))
    handlers.dispose()
    window.dispatchEvent(new CustomEvent('host:trigger-text-select', { detail: '' }))
    await vi.advanceTimersByTimeAsync(1000)
    document.removeEventListener('keydown', seen)
    expect(seen).not.toHaveBeenCalled()
  })

  it('without the host, listening logs and carries on', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const handlers = createHostEventHandlers(makeRouter(), () => '/')
    expect(() => {
      handlers.listenNavigate()
      handlers.listenOthers()
    }).not.toThrow()
    expect(warn).toHaveBeenCalledWith('Failed to setup hotkey navigation:', expect.any(Error))
  })

  it('the selector finds the three kinds of search field', () => {
    document.body.innerHTML = '<input aria-label="Search Content" id="a"><input autofocus id="b">'
    expect(document.querySelectorAll(SEARCH_FIELD_SELECTOR)).toHaveLength(2)
  })
})
