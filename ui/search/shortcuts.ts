// In-app keyboard shortcuts: the built-in table and the store of the user's changes.
//
// API (other views import these):
//   SHORTCUT_GROUPS                     group names in display order
//   DEFAULT_SHORTCUTS[group][action]    the built-in Shortcut of every action (key order = display order)
//   getShortcut(group, action)          current Shortcut (change over default), undefined for an unknown action
//   setShortcut(group, action, binding) store a change; a change equal to the default removes it
//   resetShortcut(group, action), resetAllShortcuts()
//   getAllShortcutsGrouped()            [{ name, shortcuts: [{ id, viewName, actionName, key, modifiers, description, isModified }] }]
//   findShortcutConflicts(group, action, binding)  [{ viewName, actionName, description }]
//   exportShortcuts()                   exchange text (keyboard-shortcuts.json), two-space indent
//   importShortcuts(text)               { success: true } | { success: false, error }
//   SHORTCUTS_STORAGE_KEY, ShortcutStore (a store over any key-value storage, for tests and embedding)
// The module-level functions share one reactive store over localStorage, so a change shows in every
// open view at once. Matching and display live in useShortcuts.ts and shortcutFormat.ts.

import { reactive } from 'vue'

export type ShortcutModifier = 'ctrl' | 'alt' | 'shift' | 'meta'

/** A key and its modifiers, as stored for a user's change. */
export interface ShortcutBinding {
  key: string
  modifiers: ShortcutModifier[]
}

export interface Shortcut extends ShortcutBinding {
  /** Catalogue key of the action's text. */
  description: string
}

export type ShortcutGroup = 'global' | 'search' | 'contentSearch' | 'quickLauncher' | 'launcherPanel'

export const SHORTCUT_GROUPS: readonly ShortcutGroup[] = [
  'global',
  'search',
  'contentSearch',
  'quickLauncher',
  'launcherPanel',
]

export const SHORTCUTS_STORAGE_KEY = 'keyboard_shortcuts'
const STORE_VERSION = 1
const MODIFIERS: readonly ShortcutModifier[] = ['ctrl', 'alt', 'shift', 'meta']

const sc = (key: string, modifiers: ShortcutModifier[], action: string): Shortcut => ({
  key,
  modifiers,
  description: `shortcut.${action}`,
})

// The Search view's actions in display order; the other views take slices of this list.
const SEARCH_ACTIONS: ReadonlyArray<[string, Shortcut]> = [
  ['focusSearch', sc('/', ['alt'], 'focusSearch')],
  ['openItem', sc('Enter', [], 'openItem')],
  ['prevPage', sc('ArrowLeft', ['ctrl'], 'prevPage')],
  ['nextPage', sc('ArrowRight', ['ctrl'], 'nextPage')],
  ['navigateUp', sc('ArrowUp', [], 'navigateUp')],
  ['navigateDown', sc('ArrowDown', [], 'navigateDown')],
  ['openMenu', sc('ArrowRight', [], 'openMenu')],
  ['closeMenu', sc('ArrowLeft', [], 'closeMenu')],
  ['toggleAdvanced', sc('`', ['ctrl'], 'toggleAdvanced')],
  ['preview', sc(' ', [], 'preview')],
  ['locateFile', sc('Enter', ['ctrl'], 'locateFile')],
  ['copy', sc('c', ['ctrl'], 'copy')],
  ['cut', sc('x', ['ctrl'], 'cut')],
  ['pageUp', sc('PageUp', ['alt'], 'pageUp')],
  ['pageDown', sc('PageDown', ['alt'], 'pageDown')],
  ['togglePlugin1', sc('1', ['alt'], 'togglePlugin1')],
  ['togglePlugin2', sc('2', ['alt'], 'togglePlugin2')],
  ['togglePlugin3', sc('3', ['alt'], 'togglePlugin3')],
  ['cycleKind', sc('4', ['alt'], 'cycleKind')],
]

function copyOf(entries: ReadonlyArray<[string, Shortcut]>): Record<string, Shortcut> {
  return Object.fromEntries(entries.map(([name, s]) => [name, { ...s, modifiers: [...s.modifiers] }]))
}

const searchUpTo = (last: string) => SEARCH_ACTIONS.slice(0, SEARCH_ACTIONS.findIndex(([n]) => n === last) + 1)
const LAUNCHER_PANEL_ACTIONS = new Set(['openItem', 'navigateUp', 'navigateDown', 'openMenu', 'closeMenu', 'preview', 'locateFile', 'copy', 'cut'])

export const DEFAULT_SHORTCUTS: Readonly<Record<ShortcutGroup, Readonly<Record<string, Readonly<Shortcut>>>>> = {
  global: { escape: sc('Escape', [], 'escape') },
  search: copyOf(SEARCH_ACTIONS),
  contentSearch: copyOf(searchUpTo('pageDown')),
  quickLauncher: copyOf(SEARCH_ACTIONS.filter(([n]) => n !== 'toggleAdvanced')),
  launcherPanel: {
    ...copyOf(SEARCH_ACTIONS.filter(([n]) => LAUNCHER_PANEL_ACTIONS.has(n))),
    prevGroup: sc('1', ['alt'], 'prevGroup'),
    nextGroup: sc('2', ['alt'], 'nextGroup'),
  },
}

export interface GroupedShortcut extends Shortcut {
  id: string
  viewName: ShortcutGroup
  actionName: string
  isModified: boolean
}

export interface ShortcutConflict {
  viewName: ShortcutGroup
  actionName: string
  description: string
}

export type ImportResult = { success: true } | { success: false; error: string }

type KeyValueStore = Pick<Storage, 'getItem' | 'setItem'>

const sameModifierSet = (a: readonly string[], b: readonly string[]) => {
  const sa = new Set(a)
  const sb = new Set(b)
  return sa.size === sb.size && [...sa].every((m) => sb.has(m))
}

// Keeps only the known modifier names, once each; a missing list reads as none.
function cleanModifiers(value: unknown): ShortcutModifier[] {
  if (!Array.isArray(value)) return []
  return MODIFIERS.filter((m) => value.includes(m))
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v)

/**
 * The user's changes over the built-in table. The map is read from storage the first time an
 * operation needs it; every change is written back at once. A failed write keeps the change in memory.
 */
export class ShortcutStore {
  // Reactive, so that views reading a shortcut follow every change.
  private readonly changes = reactive<Record<string, ShortcutBinding>>({})
  private isLoaded = false

  constructor(private readonly storage: () => KeyValueStore | undefined) {}

  private map(): Record<string, ShortcutBinding> {
    if (!this.isLoaded) {
      this.isLoaded = true
      Object.assign(this.changes, this.load())
    }
    return this.changes
  }

  private load(): Record<string, ShortcutBinding> {
    try {
      const text = this.storage()?.getItem(SHORTCUTS_STORAGE_KEY)
      if (!text) return {}
      const stored: unknown = JSON.parse(text)
      if (!isObject(stored) || stored.version !== STORE_VERSION || !isObject(stored.shortcuts)) return {}
      const out: Record<string, ShortcutBinding> = {}
      for (const [id, value] of Object.entries(stored.shortcuts)) {
        if (id.includes('.') && isObject(value) && typeof value.key === 'string' && value.key !== '') {
          out[id] = { key: value.key, modifiers: cleanModifiers(value.modifiers) }
        }
      }
      return out
    } catch (error) {
      console.error('Failed to load keyboard shortcuts from storage:', error)
      return {}
    }
  }

  private save(): void {
    try {
      const storage = this.storage()
      if (!storage) throw new Error('no local store')
      storage.setItem(SHORTCUTS_STORAGE_KEY, this.exchangeText())
    } catch (error) {
      console.error('Failed to save keyboard shortcuts to storage:', error)
    }
  }

  private exchangeText(): string {
    return JSON.stringify({ version: STORE_VERSION, shortcuts: this.map() }, null, 2)
  }

  getShortcut(group: string, action: string): Shortcut | undefined {
    const base = this.getDefault(group, action)
    if (!base) return undefined
    const change = this.map()[`${group}.${action}`]
    if (!change) return { key: base.key, modifiers: [...base.modifiers], description: base.description }
    return { key: change.key, modifiers: [...change.modifiers], description: base.description }
  }

  setShortcut(group: string, action: string, binding: { key: string; modifiers?: readonly string[] }): void {
    const base = this.getDefault(group, action)
    if (!base) return
    const id = `${group}.${action}`
    const modifiers = cleanModifiers(binding.modifiers ?? [])
    if (binding.key === base.key && sameModifierSet(modifiers, base.modifiers)) delete this.map()[id]
    else this.map()[id] = { key: binding.key, modifiers }
    this.save()
  }

  resetShortcut(group: string, action: string): void {
    delete this.map()[`${group}.${action}`]
    this.save()
  }

  resetAllShortcuts(): void {
    const map = this.map()
    for (const id of Object.keys(map)) delete map[id]
    this.save()
  }

  getAllShortcutsGrouped(): Array<{ name: ShortcutGroup; shortcuts: GroupedShortcut[] }> {
    const map = this.map()
    return SHORTCUT_GROUPS.map((name) => ({
      name,
      shortcuts: Object.keys(DEFAULT_SHORTCUTS[name]).map((actionName) => {
        const id = `${name}.${actionName}`
        const current = this.getShortcut(name, actionName)!
        return { id, viewName: name, actionName, ...current, isModified: Object.hasOwn(map, id) }
      }),
    }))
  }

  findShortcutConflicts(group: string, action: string, binding: { key: string; modifiers?: readonly string[] }): ShortcutConflict[] {
    const groups = group === 'global' ? ['global'] : [group, 'global']
    const key = binding.key.toLowerCase()
    const modifiers = binding.modifiers ?? []
    const conflicts: ShortcutConflict[] = []
    for (const viewName of groups) {
      const actions = (DEFAULT_SHORTCUTS as Record<string, Record<string, Shortcut>>)[viewName]
      if (!actions) continue
      for (const actionName of Object.keys(actions)) {
        if (viewName === group && actionName === action) continue
        const current = this.getShortcut(viewName, actionName)!
        if (current.key.toLowerCase() === key && sameModifierSet(current.modifiers, modifiers)) {
          conflicts.push({ viewName: viewName as ShortcutGroup, actionName, description: current.description })
        }
      }
    }
    return conflicts
  }

  exportShortcuts(): string {
    return this.exchangeText()
  }

  importShortcuts(text: string): ImportResult {
    let parsed: unknown
    try {
      parsed = JSON.parse(text)
    } catch (error) {
      return { success: false, error: error instanceof Error ? error.message : String(error) }
    }
    if (!isObject(parsed) || parsed.version !== STORE_VERSION) return { success: false, error: 'Incompatible version' }
    if (!isObject(parsed.shortcuts)) return { success: false, error: 'Invalid format' }
    const next: Record<string, ShortcutBinding> = {}
    for (const [name, value] of Object.entries(parsed.shortcuts)) {
      if (!name.includes('.')) return { success: false, error: `Invalid shortcut key: ${name}` }
      if (!isObject(value) || typeof value.key !== 'string' || value.key === '') {
        return { success: false, error: `Invalid shortcut value for: ${name}` }
      }
      next[name] = { key: value.key, modifiers: cleanModifiers(value.modifiers) }
    }
    const map = this.map()
    for (const id of Object.keys(map)) delete map[id]
    Object.assign(map, next)
    this.save()
    return { success: true }
  }

  private getDefault(group: string, action: string): Shortcut | undefined {
    const actions = (DEFAULT_SHORTCUTS as Record<string, Record<string, Shortcut>>)[group]
    return actions && Object.hasOwn(actions, action) ? actions[action] : undefined
  }
}

const browserStorage = (): KeyValueStore | undefined => (typeof localStorage === 'undefined' ? undefined : localStorage)

/** The one store of the window. */
export const shortcutStore = new ShortcutStore(browserStorage)

export const getShortcut = (group: string, action: string) => shortcutStore.getShortcut(group, action)
export const setShortcut = (group: string, action: string, binding: { key: string; modifiers?: readonly string[] }) =>
  shortcutStore.setShortcut(group, action, binding)
export const resetShortcut = (group: string, action: string) => shortcutStore.resetShortcut(group, action)
export const resetAllShortcuts = () => shortcutStore.resetAllShortcuts()
export const getAllShortcutsGrouped = () => shortcutStore.getAllShortcutsGrouped()
export const findShortcutConflicts = (group: string, action: string, binding: { key: string; modifiers?: readonly string[] }) =>
  shortcutStore.findShortcutConflicts(group, action, binding)
export const exportShortcuts = () => shortcutStore.exportShortcuts()
export const importShortcuts = (text: string) => shortcutStore.importShortcuts(text)
