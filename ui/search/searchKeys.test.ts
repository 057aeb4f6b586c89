import { describe, expect, it } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount } from '@vue/test-utils'
import { ShortcutStore } from './shortcuts'
import { useShortcuts } from './useShortcuts'
import {
  CONTENT_SEARCH_KEY_TABLE,
  SEARCH_KEY_TABLE,
  dispatchSearchKey,
  isEditableElement,
  useSearchKeys,
  type SearchKeyHandlers,
  type SearchKeyState,
} from './searchKeys'

const freshStore = () => {
  const data = new Map<string, string>()
  return new ShortcutStore(() => ({ getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v) }))
}

const CODES: Record<string, string> = {
  Escape: 'Escape', Enter: 'Enter', ArrowUp: 'ArrowUp', ArrowDown: 'ArrowDown', ArrowLeft: 'ArrowLeft',
  ArrowRight: 'ArrowRight', PageUp: 'PageUp', PageDown: 'PageDown', ' ': 'Space', '/': 'Slash', '`': 'Backquote',
}
// "ctrl+c" -> a key press on a US layout.
function press(chord: string): KeyboardEvent {
  const parts = chord.split('+')
  const key = parts.pop()!
  const code = CODES[key] ?? (/^[a-z]$/.test(key) ? `Key${key.toUpperCase()}` : /^[0-9]$/.test(key) ? `Digit${key}` : key)
  return new KeyboardEvent('keydown', {
    key, code, cancelable: true, bubbles: true,
    ctrlKey: parts.includes('ctrl'), altKey: parts.includes('alt'), shiftKey: parts.includes('shift'), metaKey: parts.includes('meta'),
  })
}

const STATE: SearchKeyState = {
  isPreviewOpen: false, isMenuOpen: false, isMenuKeyboardMode: false, hasSelection: true, isSelectedFile: true,
  total: 95, currentPage: 3, pageSize: 10, isFocusEditable: false,
}

function recorder(menuTakes = ['ArrowDown', 'ArrowUp', 'Enter', 'ArrowLeft']) {
  const calls: string[] = []
  const rec = (name: string) => (...args: unknown[]) => void calls.push(args.length ? `${name}(${args.map((a) => JSON.stringify(a)).join(',')})` : name)
  const handlers: SearchKeyHandlers = {
    closePreview: rec('closePreview'), closeMenu: rec('closeMenu'), reset: rec('reset'),
    menuKey: (e) => (calls.push(`menuKey(${e.key})`), menuTakes.includes(e.key)),
    openItem: rec('openItem'), focusSearch: rec('focusSearch'), goToPage: rec('goToPage'), navigate: rec('navigate'),
    openMenu: rec('openMenu'), toggleAdvanced: rec('toggleAdvanced'), preview: rec('preview'), locateFile: rec('locateFile'),
    copy: rec('copy'), cut: rec('cut'), togglePlugin: rec('togglePlugin'), cycleKind: rec('cycleKind'),
  }
  return { calls, handlers }
}

function run(keys: string, state: Partial<SearchKeyState> = {}, table = SEARCH_KEY_TABLE, store = freshStore(), group: 'search' | 'contentSearch' = 'search') {
  const { matchShortcut } = useShortcuts(group, { store, platform: 'Linux x86_64' })
  const { calls, handlers } = recorder()
  const event = press(keys)
  const decided = dispatchSearchKey(event, matchShortcut, { ...STATE, ...state }, handlers, table)
  return { decided, calls, isConsumed: event.defaultPrevented, event }
}

describe('the Search view key table', () => {
  it.each([
    ['Escape', { isPreviewOpen: true, isMenuOpen: true }, 'escape', ['closePreview'], true],
    ['Escape', { isMenuOpen: true }, 'escape', ['closeMenu'], true],
    ['Escape', {}, 'escape', ['reset'], true],
    ['ArrowDown', { isMenuOpen: true, isMenuKeyboardMode: true }, 'menu', ['menuKey(ArrowDown)'], true],
    ['a', { isMenuOpen: true, isMenuKeyboardMode: true }, 'menu', ['menuKey(a)'], false],
    ['ctrl+c', { isMenuOpen: true, isMenuKeyboardMode: true }, 'menu', ['menuKey(c)'], false],
    ['Enter', {}, 'openItem', ['openItem'], true],
    ['Enter', { hasSelection: false }, 'openItem', [], false],
    ['alt+/', { isMenuOpen: true }, 'focusSearch', ['closeMenu', 'focusSearch'], true],
    ['ctrl+ArrowLeft', {}, 'pages', ['closeMenu', 'goToPage(2)'], true],
    ['ctrl+ArrowLeft', { currentPage: 1 }, 'pages', ['closeMenu'], true],
    ['ctrl+ArrowRight', {}, 'pages', ['closeMenu', 'goToPage(4)'], true],
    ['ctrl+ArrowRight', { currentPage: 10 }, 'pages', ['closeMenu'], true],
    ['ArrowUp', {}, 'navigate', ['navigate("up")'], true],
    ['ArrowDown', { hasSelection: false }, 'navigate', ['navigate("down")'], true],
    ['ArrowDown', { total: 0 }, 'navigate', [], false],
    ['ArrowRight', {}, 'openMenu', ['openMenu'], true],
    ['ArrowRight', { isPreviewOpen: true }, 'openMenu', [], false],
    ['ArrowRight', { hasSelection: false }, 'openMenu', [], false],
    ['ArrowLeft', { isMenuOpen: true }, 'closeMenu', ['closeMenu'], true],
    ['ArrowLeft', {}, 'closeMenu', [], false],
    ['ctrl+`', {}, 'toggleAdvanced', ['toggleAdvanced'], true],
    [' ', {}, 'preview', ['preview'], true],
    [' ', { isFocusEditable: true }, 'preview', [], false],
    [' ', { isSelectedFile: false }, 'preview', [], false],
    ['ctrl+Enter', {}, 'locateFile', ['locateFile'], true],
    ['ctrl+c', {}, 'copy', ['copy'], true],
    ['ctrl+shift+c', {}, null, [], false],
    ['ctrl+x', { hasSelection: false }, 'cut', [], false],
    ['ctrl+x', {}, 'cut', ['cut'], true],
    ['alt+PageUp', {}, 'pageUp', ['goToPage(2)'], true],
    ['alt+PageUp', { currentPage: 1 }, null, [], false],
    ['alt+PageDown', {}, 'pageDown', ['goToPage(4)'], true],
    ['alt+PageDown', { currentPage: 10 }, null, [], false],
    ['alt+1', {}, 'plugins', ['togglePlugin("")'], true],
    ['alt+2', {}, 'plugins', ['togglePlugin("pinyin")'], true],
    ['alt+3', {}, 'plugins', ['togglePlugin("pinyin_first_letter")'], true],
    ['alt+4', {}, 'cycleKind', ['cycleKind'], true],
    ['F5', {}, null, [], false],
  ] as const)('%s with %j: decided by %s, does %j, consumed %s', (keys, state, decided, calls, isConsumed) => {
    const r = run(keys, state)
    expect([r.decided, r.calls, r.isConsumed]).toEqual([decided, calls, isConsumed])
  })

  it('Escape is kept from other listeners', () => {
    const r = run('Escape')
    let reachedOuter = false
    const outer = document.createElement('div')
    const inner = document.createElement('div')
    outer.appendChild(inner)
    outer.addEventListener('keydown', () => (reachedOuter = true))
    inner.addEventListener('keydown', (e) => dispatchSearchKey(e, () => true, STATE, recorder().handlers))
    inner.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', bubbles: true }))
    expect(reachedOuter).toBe(false)
    expect(r.isConsumed).toBe(true)
  })

  it('Alt+PageUp on page 1 goes on to the later entries', () => {
    const store = freshStore()
    store.setShortcut('search', 'togglePlugin1', { key: 'PageUp', modifiers: ['alt'] })
    expect(run('alt+PageUp', { currentPage: 1 }, SEARCH_KEY_TABLE, store).calls).toEqual(['togglePlugin("")'])
    expect(run('alt+PageUp', { currentPage: 2 }, SEARCH_KEY_TABLE, store).calls).toEqual(['goToPage(1)'])
  })

  it('a rebound action answers to its new key only', () => {
    const store = freshStore()
    store.setShortcut('search', 'copy', { key: 'k', modifiers: ['alt'] })
    expect(run('ctrl+c', {}, SEARCH_KEY_TABLE, store).calls).toEqual([])
    expect(run('alt+k', {}, SEARCH_KEY_TABLE, store).calls).toEqual(['copy'])
  })
})

describe('the content search key table', () => {
  it.each([
    ['Enter', {}, 'openItem', ['openItem']],
    ['ctrl+c', {}, 'copyCut', ['copy']],
    ['ctrl+x', {}, 'copyCut', ['cut']],
    ['alt+1', {}, null, []],
    ['alt+PageUp', { currentPage: 1 }, null, []],
    ['Escape', {}, 'escape', ['reset']],
  ] as const)('%s with %j: decided by %s, does %j', (keys, state, decided, calls) => {
    const r = run(keys, state, CONTENT_SEARCH_KEY_TABLE, freshStore(), 'contentSearch')
    expect([r.decided, r.calls]).toEqual([decided, calls])
  })

  it('has fourteen entries, the Search view seventeen', () => {
    expect([SEARCH_KEY_TABLE.length, CONTENT_SEARCH_KEY_TABLE.length]).toEqual([17, 14])
  })
})

describe('editable focus', () => {
  it.each([
    ['<input type="text">', true],
    ['<input type="search">', true],
    ['<input type="checkbox">', false],
    ['<textarea></textarea>', true],
    ['<select></select>', true],
    ['<div contenteditable="true"></div>', true],
    ['<div tabindex="0"></div>', false],
    ['<button></button>', false],
  ])('%s is editable: %s', (html, expected) => {
    const host = document.createElement('div')
    host.innerHTML = html
    expect(isEditableElement(host.firstElementChild)).toBe(expected)
  })
})

describe('the page listener', () => {
  it('handles presses anywhere on the page while the view is open, and none after', () => {
    const store = freshStore()
    const { calls, handlers } = recorder()
    let isActive = true
    const View = defineComponent({
      setup() {
        useSearchKeys({ group: 'search', store, platform: 'Linux x86_64', state: () => STATE, handlers, isActive: () => isActive })
        return () => h('input', { 'aria-label': 'Search Content' })
      },
    })
    const wrapper = mount(View, { attachTo: document.body })
    const send = (keys: string) => wrapper.element.dispatchEvent(press(keys))
    send('ctrl+c')
    store.setShortcut('search', 'cut', { key: 'j', modifiers: ['alt'] })
    send('alt+j')
    isActive = false
    send('ctrl+c')
    isActive = true
    wrapper.unmount()
    send('ctrl+c')
    document.dispatchEvent(press('ctrl+c'))
    expect(calls).toEqual(['copy', 'cut'])
  })
})
