/**
 * The frame's reaction to the three events the desktop host sends when a global hot key is
 * pressed. Timers started here are cleared by dispose().
 */
import type { Router } from 'vue-router'
import { onHostEvent, type NavigateWithParams } from './host'

/** How a view marks its search field so the frame can focus it after a host-driven navigation. */
export const SEARCH_FIELD_SELECTOR = 'input[autofocus], .search-input input, input[aria-label="Search Content"]'
export const FOCUS_DELAY_MS = 100
export const TEXT_SELECT_DELAY_MS = 200

export function focusSearchField(root: ParentNode = document): void {
  // a11y: the hot key's purpose is typing at once, so focus moves to the view's search field.
  root.querySelector<HTMLElement>(SEARCH_FIELD_SELECTOR)?.focus()
}

/** Alt + "/", the default binding of "focus the search field". */
export function dispatchTextSelectKey(target: EventTarget = document): void {
  target.dispatchEvent(
    new KeyboardEvent('keydown', {
      key: '/',
      code: 'Slash',
      altKey: true,
      ctrlKey: false,
      shiftKey: false,
      metaKey: false,
      bubbles: true,
      cancelable: true,
    }),
  )
}

export function createHostEventHandlers(router: Router, currentPath: () => string) {
  const timers = new Set<ReturnType<typeof setTimeout>>()
  const removers: Array<() => void> = []

  function later(ms: number, run: () => void): void {
    const timer = setTimeout(() => {
      timers.delete(timer)
      run()
    }, ms)
    timers.add(timer)
  }

  async function navigateAndFocus(to: Parameters<Router['push']>[0]): Promise<void> {
    try {
      const failure = await router.push(to)
      if (failure) {
        console.error('Navigation failed:', failure)
        return
      }
      later(FOCUS_DELAY_MS, () => focusSearchField())
    } catch (err) {
      console.error('Navigation failed:', err)
    }
  }

  function onNavigate(route: string): void {
    console.log('Navigation event received:', route)
    if (typeof route !== 'string' || route === '' || route === currentPath()) return
    void navigateAndFocus(route)
  }

  function onNavigateWithParams(detail: NavigateWithParams): void {
    const route = detail?.route
    const params = detail?.params
    if (typeof route !== 'string' || typeof params !== 'string' || route === '' || params === '') return
    // The parameter's name carries the value (a Base64 text) and its value is empty.
    const target = { path: route, query: { [params]: '' } }
    window.history.replaceState(window.history.state, '', router.resolve(target).href)
    if (route !== currentPath()) {
      void navigateAndFocus(target)
    } else {
      // The view on screen reads the parameter only when created: start the whole UI again.
      window.location.reload()
    }
  }

  function onTriggerTextSelect(): void {
    later(TEXT_SELECT_DELAY_MS, () => dispatchTextSelectKey())
  }

  /** Registers the `navigate` listener; logs instead of throwing when there is no host. */
  function listenNavigate(): void {
    try {
      removers.push(onHostEvent('navigate', onNavigate))
      console.log('Hotkey navigation listener setup complete')
    } catch (err) {
      console.warn('Failed to setup hotkey navigation:', err)
    }
  }

  /** Registers the `trigger-text-select` and `navigate-with-params` listeners. */
  function listenOthers(): void {
    try {
      removers.push(onHostEvent('trigger-text-select', onTriggerTextSelect))
      removers.push(onHostEvent('navigate-with-params', onNavigateWithParams))
    } catch (err) {
      console.warn('Host events unavailable, running without them:', err)
    }
  }

  function dispose(): void {
    for (const remove of removers.splice(0)) remove()
    for (const timer of timers) clearTimeout(timer)
    timers.clear()
  }

  return { listenNavigate, listenOthers, dispose, onNavigate, onNavigateWithParams, onTriggerTextSelect }
}
