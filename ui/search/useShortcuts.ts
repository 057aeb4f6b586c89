// A view's keyboard shortcuts, following the user's changes as they are made.
//
// API:
//   const { shortcuts, matchShortcut, formatShortcut, getShortcutParts } = useShortcuts('search')
//   shortcuts.value             read-only map action name -> Shortcut: the global actions, then the
//                               group's own (an own action replaces a global one of the same name)
//   matchShortcut(event, action)   true when the key press is the action's current shortcut
//   formatShortcut(action)         "Ctrl + C" ("Cmd + C" on macOS)
//   getShortcutParts(action)       ["Ctrl", "C"]
// Options: { store } to use another ShortcutStore, { platform } to override the platform name.

import { computed, readonly, type ComputedRef } from 'vue'
import { DEFAULT_SHORTCUTS, shortcutStore, type Shortcut, type ShortcutGroup, type ShortcutStore } from './shortcuts'
import {
  currentPlatform,
  formatShortcut as formatBinding,
  getShortcutParts as bindingParts,
  keyEventMatches,
} from './shortcutFormat'

export interface UseShortcutsOptions {
  store?: ShortcutStore
  platform?: string
}

export interface UseShortcuts {
  shortcuts: ComputedRef<Readonly<Record<string, Readonly<Shortcut>>>>
  matchShortcut: (event: KeyboardEvent, actionName: string) => boolean
  formatShortcut: (actionName: string) => string
  getShortcutParts: (actionName: string) => string[]
}

export function useShortcuts(group: ShortcutGroup = 'global', options: UseShortcutsOptions = {}): UseShortcuts {
  const store = options.store ?? shortcutStore
  const platform = options.platform ?? currentPlatform()
  const shortcuts = computed(() => {
    const map: Record<string, Shortcut> = {}
    for (const g of group === 'global' ? ['global'] : ['global', group]) {
      for (const action of Object.keys(DEFAULT_SHORTCUTS[g as ShortcutGroup])) map[action] = store.getShortcut(g, action)!
    }
    return readonly(map) as Readonly<Record<string, Readonly<Shortcut>>>
  })
  const find = (actionName: string) => (Object.hasOwn(shortcuts.value, actionName) ? shortcuts.value[actionName] : undefined)
  return {
    shortcuts,
    matchShortcut: (event, actionName) => keyEventMatches(event, find(actionName), platform),
    formatShortcut: (actionName) => formatBinding(find(actionName), platform),
    getShortcutParts: (actionName) => bindingParts(find(actionName), platform),
  }
}
