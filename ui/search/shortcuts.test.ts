import { afterEach, describe, expect, it, vi } from 'vitest'
import { DEFAULT_SHORTCUTS, SHORTCUT_GROUPS, SHORTCUTS_STORAGE_KEY, ShortcutStore } from './shortcuts'

function memoryStorage(initial?: string) {
  const data = new Map<string, string>()
  if (initial !== undefined) data.set(SHORTCUTS_STORAGE_KEY, initial)
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
  }
}

const storeOver = (storage = memoryStorage()) => ({ storage, store: new ShortcutStore(() => storage) })
const stored = (storage: ReturnType<typeof memoryStorage>) => JSON.parse(storage.data.get(SHORTCUTS_STORAGE_KEY)!)

afterEach(() => vi.restoreAllMocks())

describe('the built-in table', () => {
  it('has the groups in order and the actions of each view', () => {
    expect(SHORTCUT_GROUPS).toEqual(['global', 'search', 'contentSearch', 'quickLauncher', 'launcherPanel'])
    const search = Object.keys(DEFAULT_SHORTCUTS.search)
    expect(search).toHaveLength(19)
    expect(Object.keys(DEFAULT_SHORTCUTS.contentSearch)).toEqual(search.slice(0, search.indexOf('pageDown') + 1))
    expect(Object.keys(DEFAULT_SHORTCUTS.quickLauncher)).toEqual(search.filter((a) => a !== 'toggleAdvanced'))
    expect(Object.keys(DEFAULT_SHORTCUTS.launcherPanel)).toEqual([
      'openItem', 'navigateUp', 'navigateDown', 'openMenu', 'closeMenu', 'preview', 'locateFile', 'copy', 'cut', 'prevGroup', 'nextGroup',
    ])
  })

  it.each([
    ['global', 'escape', 'Escape', [], 'shortcut.escape'],
    ['search', 'focusSearch', '/', ['alt'], 'shortcut.focusSearch'],
    ['search', 'toggleAdvanced', '`', ['ctrl'], 'shortcut.toggleAdvanced'],
    ['search', 'preview', ' ', [], 'shortcut.preview'],
    ['search', 'locateFile', 'Enter', ['ctrl'], 'shortcut.locateFile'],
    ['contentSearch', 'pageDown', 'PageDown', ['alt'], 'shortcut.pageDown'],
    ['quickLauncher', 'cycleKind', '4', ['alt'], 'shortcut.cycleKind'],
    ['launcherPanel', 'nextGroup', '2', ['alt'], 'shortcut.nextGroup'],
  ])('%s.%s defaults to %j %j', (group, action, key, modifiers, description) => {
    expect(storeOver().store.getShortcut(group, action)).toEqual({ key, modifiers, description })
  })

  it.each([
    ['search', 'escape'],
    ['contentSearch', 'cycleKind'],
    ['nowhere', 'copy'],
    ['search', 'toString'],
  ])('%s.%s is unknown', (group, action) => {
    expect(storeOver().store.getShortcut(group, action)).toBeUndefined()
  })
})

describe('changes', () => {
  it('a change equal to the default removes it, in any modifier order', () => {
    const { store, storage } = storeOver()
    store.setShortcut('search', 'copy', { key: 'k', modifiers: ['ctrl', 'shift'] })
    expect(store.getShortcut('search', 'copy')).toEqual({ key: 'k', modifiers: ['ctrl', 'shift'], description: 'shortcut.copy' })
    expect(stored(storage)).toEqual({ version: 1, shortcuts: { 'search.copy': { key: 'k', modifiers: ['ctrl', 'shift'] } } })
    const modified = () => store.getAllShortcutsGrouped()[1].shortcuts.find((s) => s.id === 'search.copy')!.isModified
    expect(modified()).toBe(true)
    store.setShortcut('search', 'copy', { key: 'c', modifiers: ['ctrl'] })
    expect(modified()).toBe(false)
    expect(stored(storage).shortcuts).toEqual({})
  })

  it('a key that differs only in case is a change', () => {
    const { store } = storeOver()
    store.setShortcut('search', 'copy', { key: 'C', modifiers: ['ctrl'] })
    expect(store.getAllShortcutsGrouped()[1].shortcuts.find((s) => s.actionName === 'copy')).toMatchObject({ key: 'C', isModified: true })
  })

  it('reads the stored map once, and ignores another version or unreadable text', () => {
    const good = JSON.stringify({ version: 1, shortcuts: { 'search.cut': { key: 'y', modifiers: ['alt'] } } })
    const storage = memoryStorage(good)
    const getItem = vi.spyOn(storage, 'getItem')
    const store = new ShortcutStore(() => storage)
    expect(store.getShortcut('search', 'cut')?.key).toBe('y')
    expect(store.getShortcut('search', 'copy')?.key).toBe('c')
    expect(getItem).toHaveBeenCalledTimes(1)

    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    for (const text of [JSON.stringify({ version: 2, shortcuts: { 'search.cut': { key: 'y', modifiers: [] } } }), '{oops']) {
      expect(storeOver(memoryStorage(text)).store.getShortcut('search', 'cut')?.key).toBe('x')
    }
    expect(error).toHaveBeenCalledWith('Failed to load keyboard shortcuts from storage:', expect.anything())
  })

  it('a failed save keeps the change in memory', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const storage = { getItem: () => null, setItem: () => { throw new Error('quota') } }
    const store = new ShortcutStore(() => storage)
    store.setShortcut('search', 'cut', { key: 'q', modifiers: [] })
    expect(store.getShortcut('search', 'cut')?.key).toBe('q')
    expect(error).toHaveBeenCalledWith('Failed to save keyboard shortcuts to storage:', expect.any(Error))
  })

  it('reset one and reset all', () => {
    const { store } = storeOver()
    store.setShortcut('search', 'cut', { key: 'q', modifiers: [] })
    store.setShortcut('global', 'escape', { key: 'F1', modifiers: [] })
    store.resetShortcut('search', 'cut')
    expect(store.getShortcut('search', 'cut')?.key).toBe('x')
    expect(store.getShortcut('global', 'escape')?.key).toBe('F1')
    store.resetAllShortcuts()
    expect(store.getShortcut('global', 'escape')?.key).toBe('Escape')
  })
})

describe('conflicts', () => {
  it.each([
    ['contentSearch', 'copy', '1', ['alt'], []],
    ['search', 'copy', '1', ['alt'], [['search', 'togglePlugin1']]],
    ['search', 'cut', 'Escape', [], [['global', 'escape']]],
    ['launcherPanel', 'copy', 'ESCAPE', [], [['global', 'escape']]],
    ['search', 'copy', 'C', ['ctrl'], []],
    ['search', 'cut', 'C', ['ctrl'], [['search', 'copy']]],
    ['search', 'cut', 'c', ['ctrl', 'shift'], []],
    ['global', 'escape', 'Enter', [], []],
    ['launcherPanel', 'copy', '2', ['alt'], [['launcherPanel', 'nextGroup']]],
  ])('%s.%s as %s %j clashes with %j', (group, action, key, modifiers, expected) => {
    const found = storeOver().store.findShortcutConflicts(group, action, { key, modifiers: modifiers as never })
    expect(found.map((c) => [c.viewName, c.actionName])).toEqual(expected)
  })

  it('compares against the current, changed shortcuts', () => {
    const { store } = storeOver()
    store.setShortcut('search', 'preview', { key: 'p', modifiers: ['alt'] })
    expect(store.findShortcutConflicts('search', 'copy', { key: 'P', modifiers: ['alt'] })).toEqual([
      { viewName: 'search', actionName: 'preview', description: 'shortcut.preview' },
    ])
    expect(store.findShortcutConflicts('search', 'copy', { key: ' ', modifiers: [] })).toEqual([])
  })
})

describe('export and import', () => {
  it('exports the changes indented by two spaces and imports them back in place of all others', () => {
    const a = storeOver().store
    a.setShortcut('search', 'copy', { key: 'k', modifiers: ['ctrl'] })
    const text = a.exportShortcuts()
    expect(text).toBe(JSON.stringify({ version: 1, shortcuts: { 'search.copy': { key: 'k', modifiers: ['ctrl'] } } }, null, 2))
    const { store: b, storage } = storeOver()
    b.setShortcut('search', 'cut', { key: 'q', modifiers: [] })
    expect(b.importShortcuts(text)).toEqual({ success: true })
    expect(b.getShortcut('search', 'copy')?.key).toBe('k')
    expect(b.getShortcut('search', 'cut')?.key).toBe('x')
    expect(stored(storage)).toEqual(JSON.parse(text))
  })

  it.each([
    ['{"version": 2, "shortcuts": {}}', 'Incompatible version'],
    ['null', 'Incompatible version'],
    ['{"version": 1, "shortcuts": []}', 'Invalid format'],
    ['{"version": 1}', 'Invalid format'],
    ['{"version": 1, "shortcuts": {"copy": {"key": "k", "modifiers": []}}}', 'Invalid shortcut key: copy'],
    ['{"version": 1, "shortcuts": {"search.copy": {"key": "", "modifiers": []}}}', 'Invalid shortcut value for: search.copy'],
    ['{"version": 1, "shortcuts": {"search.copy": {"key": 5}}}', 'Invalid shortcut value for: search.copy'],
    ['{"version": 1, "shortcuts": {"search.copy": "k"}}', 'Invalid shortcut value for: search.copy'],
  ])('%s fails with %s and changes nothing', (text, error) => {
    const { store, storage } = storeOver()
    store.setShortcut('search', 'cut', { key: 'q', modifiers: [] })
    const before = storage.data.get(SHORTCUTS_STORAGE_KEY)
    expect(store.importShortcuts(text)).toEqual({ success: false, error })
    expect(store.getShortcut('search', 'cut')?.key).toBe('q')
    expect(storage.data.get(SHORTCUTS_STORAGE_KEY)).toBe(before)
  })

  it('a text that does not parse fails with the parser message', () => {
    const result = storeOver().store.importShortcuts('{not json')
    expect(result.success).toBe(false)
    expect(!result.success && result.error).toMatch(/JSON/)
  })

  it('an imported entry without a modifier list reads as no modifiers', () => {
    const { store } = storeOver()
    store.importShortcuts('{"version": 1, "shortcuts": {"search.copy": {"key": "k", "modifiers": "ctrl"}}}')
    expect(store.getShortcut('search', 'copy')).toMatchObject({ key: 'k', modifiers: [] })
  })
})
