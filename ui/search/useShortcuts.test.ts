import { describe, expect, it } from 'vitest'
import { defineComponent, h, nextTick, ref } from 'vue'
import { mount } from '@vue/test-utils'
import { SHORTCUTS_STORAGE_KEY, ShortcutStore } from './shortcuts'
import { bindingFromKeyEvent, formatShortcut, getShortcutParts, isMacPlatform, keyEventMatches, pressedKeyName } from './shortcutFormat'
import { useShortcuts } from './useShortcuts'

const LINUX = 'Linux x86_64'
const MAC = 'MacIntel'

const press = (code: string, key: string, mods: Partial<Record<'ctrlKey' | 'altKey' | 'shiftKey' | 'metaKey', boolean>> = {}) =>
  new KeyboardEvent('keydown', { code, key, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...mods })

const freshStore = () => {
  const data = new Map<string, string>()
  return new ShortcutStore(() => ({ getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v) }))
}

describe('key names from the physical key', () => {
  it.each([
    ['KeyC', 'c', 'c'],
    ['KeyC', 'C', 'c'],
    ['KeyQ', 'й', 'q'],
    ['Digit1', '¡', '1'],
    ['Digit4', '$', '4'],
    ['Backquote', 'ё', '`'],
    ['Slash', '÷', '/'],
    ['Backslash', '«', '\\'],
    ['Quote', 'æ', "'"],
    ['Space', ' ', ' '],
    ['Enter', 'Enter', 'Enter'],
    ['ArrowUp', 'ArrowUp', 'ArrowUp'],
    ['F5', 'F5', 'F5'],
    ['', '/', '/'],
  ])('%s typing %j is %j', (code, key, name) => {
    expect(pressedKeyName({ code, key })).toBe(name)
  })
})

describe('matching', () => {
  const copy = { key: 'c', modifiers: ['ctrl' as const] }
  it.each([
    [LINUX, press('KeyC', 'c', { ctrlKey: true }), copy, true],
    [LINUX, press('KeyC', 'C', { ctrlKey: true, shiftKey: true }), copy, false],
    [LINUX, press('KeyC', 'c', { ctrlKey: true, altKey: true }), copy, false],
    [LINUX, press('KeyC', 'c', { metaKey: true }), copy, false],
    [LINUX, press('KeyC', 'c'), copy, false],
    [MAC, press('KeyC', 'c', { metaKey: true }), copy, true],
    [MAC, press('KeyC', 'c', { ctrlKey: true }), copy, false],
    [MAC, press('KeyK', 'k', { ctrlKey: true }), { key: 'k', modifiers: ['meta' as const] }, true],
    [LINUX, press('KeyK', 'k', { metaKey: true }), { key: 'k', modifiers: ['meta' as const] }, true],
    [MAC, press('Slash', '÷', { altKey: true }), { key: '/', modifiers: ['alt' as const] }, true],
    [LINUX, press('Digit1', '&', { altKey: true }), { key: '1', modifiers: ['alt' as const] }, true],
    [LINUX, press('Space', ' '), { key: ' ', modifiers: [] }, true],
    [LINUX, press('Enter', 'Enter'), { key: 'enter', modifiers: [] }, true],
    [LINUX, press('ArrowUp', 'ArrowUp'), { key: 'ArrowDown', modifiers: [] }, false],
    [LINUX, press('KeyC', 'c', { ctrlKey: true }), undefined, false],
  ])('on %s %o against %j: %s', (platform, event, shortcut, expected) => {
    expect(keyEventMatches(event, shortcut, platform)).toBe(expected)
  })

  it.each([
    ['MacIntel', true],
    ['macOS', true],
    ['Linux x86_64', false],
    ['Win32', false],
  ])('platform %s is macOS: %s', (platform, expected) => {
    expect(isMacPlatform(platform)).toBe(expected)
  })
})

describe('display', () => {
  it.each([
    [LINUX, { key: 'c', modifiers: ['ctrl'] }, 'Ctrl + C'],
    [MAC, { key: 'c', modifiers: ['ctrl'] }, 'Cmd + C'],
    [MAC, { key: '1', modifiers: ['alt'] }, 'Option + 1'],
    [LINUX, { key: 'k', modifiers: ['shift', 'meta', 'alt'] }, 'Shift + Win + Alt + K'],
    [MAC, { key: 'k', modifiers: ['meta'] }, 'Cmd + K'],
    [LINUX, { key: ' ', modifiers: [] }, 'Space'],
    [LINUX, { key: 'ArrowLeft', modifiers: ['ctrl'] }, 'Ctrl + ←'],
    [LINUX, { key: 'PageDown', modifiers: ['alt'] }, 'Alt + PgDn'],
    [LINUX, { key: 'Escape', modifiers: [] }, 'Esc'],
    [LINUX, { key: 'Delete', modifiers: [] }, 'Del'],
    [LINUX, { key: '`', modifiers: ['ctrl'] }, 'Ctrl + `'],
    [LINUX, { key: 'f5', modifiers: [] }, 'F5'],
  ] as const)('on %s %j shows as %s', (platform, shortcut, text) => {
    const binding = { key: shortcut.key, modifiers: [...shortcut.modifiers] }
    expect(formatShortcut(binding, platform)).toBe(text)
    expect(getShortcutParts(binding, platform)).toEqual(text.split(' + '))
  })
})

describe('recording a press', () => {
  it.each([
    [LINUX, press('KeyK', 'k', { ctrlKey: true }), { key: 'k', modifiers: ['ctrl'] }],
    [MAC, press('KeyK', 'k', { metaKey: true }), { key: 'k', modifiers: ['ctrl'] }],
    [MAC, press('KeyK', 'k', { ctrlKey: true }), { key: 'k', modifiers: ['meta'] }],
    [LINUX, press('ControlLeft', 'Control', { ctrlKey: true }), undefined],
  ])('on %s %o is stored as %j and fires on the same keys', (platform, event, binding) => {
    expect(bindingFromKeyEvent(event, platform)).toEqual(binding)
    if (binding) expect(keyEventMatches(event, bindingFromKeyEvent(event, platform), platform)).toBe(true)
  })
})

describe('useShortcuts', () => {
  it('merges the global actions with the group own ones', () => {
    const { shortcuts, formatShortcut: format } = useShortcuts('launcherPanel', { store: freshStore(), platform: LINUX })
    expect(Object.keys(shortcuts.value)[0]).toBe('escape')
    expect(shortcuts.value.nextGroup).toMatchObject({ key: '2', modifiers: ['alt'] })
    expect(shortcuts.value.toggleAdvanced).toBeUndefined()
    expect(format('copy')).toBe('Ctrl + C')
    expect(format('toggleAdvanced')).toBe('')
    expect(Object.keys(useShortcuts(undefined, { store: freshStore() }).shortcuts.value)).toEqual(['escape'])
  })

  it('a shortcut rebound while a view is open takes effect at once', async () => {
    const store = freshStore()
    const fired = ref<string[]>([])
    const Host = defineComponent({
      setup() {
        const { matchShortcut, formatShortcut: format } = useShortcuts('search', { store, platform: LINUX })
        const onKey = (e: KeyboardEvent) => {
          if (matchShortcut(e, 'copy')) fired.value.push(e.code)
        }
        return () => h('div', { tabindex: 0, onKeydown: onKey }, format('copy'))
      },
    })
    const wrapper = mount(Host)
    await wrapper.trigger('keydown', { code: 'KeyC', key: 'c', ctrlKey: true })
    expect(wrapper.text()).toBe('Ctrl + C')
    store.setShortcut('search', 'copy', { key: 'k', modifiers: ['alt'] })
    await nextTick()
    expect(wrapper.text()).toBe('Alt + K')
    await wrapper.trigger('keydown', { code: 'KeyC', key: 'c', ctrlKey: true })
    await wrapper.trigger('keydown', { code: 'KeyK', key: 'k', altKey: true })
    expect(fired.value).toEqual(['KeyC', 'KeyK'])
    wrapper.unmount()
  })

  it('the window store reads localStorage', () => {
    localStorage.setItem(SHORTCUTS_STORAGE_KEY, JSON.stringify({ version: 1, shortcuts: { 'global.escape': { key: 'q', modifiers: [] } } }))
    expect(useShortcuts('search', { platform: LINUX }).formatShortcut('escape')).toBe('Q')
  })
})
