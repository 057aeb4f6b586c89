// Key handling of the searching views: an ordered table of entries, each a shortcut action (or the
// context menu's own keys), a condition and an effect. The first entry whose shortcut matches decides;
// the press is not looked at further, whether or not its condition held, except for the entries that
// pass the press on when their condition fails (Alt+PageUp / Alt+PageDown).
//
// API:
//   SEARCH_KEY_TABLE, CONTENT_SEARCH_KEY_TABLE   the entries in order (Search view; content search)
//   dispatchSearchKey(event, match, state, handlers, table?)  -> the id of the deciding entry, or null
//     match(event, action)    useShortcuts(group).matchShortcut
//     state                   SearchKeyState read at the time of the press
//     handlers                SearchKeyHandlers: what the view does for each effect
//   isEditableElement(el)     focus is in a text input, text area, select or editable element
//   useSearchKeys({ group, table?, state, handlers, isActive? })   one keydown listener on the whole
//     page while the component is mounted; state() is read at each press; isActive() false (an
//     embedded view whose dialog is closed) ignores presses
// To consume a press is to call preventDefault on it; Escape also stops it reaching other listeners.

import { onMounted, onUnmounted } from 'vue'
import type { ShortcutGroup } from './shortcuts'
import { useShortcuts, type UseShortcutsOptions } from './useShortcuts'

export interface SearchKeyState {
  isPreviewOpen: boolean
  isMenuOpen: boolean
  /** The context menu was opened from the keyboard and takes its own keys. */
  isMenuKeyboardMode: boolean
  hasSelection: boolean
  /** The selected row is a file (not a folder). */
  isSelectedFile: boolean
  total: number
  currentPage: number
  pageSize: number
  /** The focus is in a text input, text area, select or editable element. */
  isFocusEditable: boolean
}

export interface SearchKeyHandlers {
  closePreview(): void
  closeMenu(): void
  reset(): void
  /** A key press while the menu takes its own keys; true when the menu used it. */
  menuKey(event: KeyboardEvent): boolean
  openItem(): void
  focusSearch(): void
  goToPage(page: number): void
  /** Arrow-key navigation; the table takes the focus. */
  navigate(direction: 'up' | 'down'): void
  openMenu(): void
  toggleAdvanced(): void
  preview(): void
  locateFile(): void
  copy(): void
  cut(): void
  togglePlugin?(plugin: '' | 'pinyin' | 'pinyin_first_letter'): void
  cycleKind?(): void
}

export type KeyMatcher = (event: KeyboardEvent, action: string) => boolean

export interface SearchKeyEntry {
  id: string
  /** Shortcut actions of the entry; null for the context menu's own keys. */
  actions: readonly string[] | null
  when: (s: SearchKeyState, action: string) => boolean
  run: (h: SearchKeyHandlers, s: SearchKeyState, action: string, event: KeyboardEvent) => void
  /** When the condition fails, later entries still look at the press. */
  passesOnWhenRefused?: boolean
  /** Consumed and kept from other listeners. */
  stopsPropagation?: boolean
  /** The effect consumes the press itself (the menu decides). */
  consumesItself?: boolean
}

const lastPage = (s: SearchKeyState) => Math.ceil(s.total / Math.max(1, s.pageSize))
const always = () => true

const PLUGINS = { togglePlugin1: '', togglePlugin2: 'pinyin', togglePlugin3: 'pinyin_first_letter' } as const

const ENTRIES = {
  escape: {
    id: 'escape',
    actions: ['escape'],
    when: always,
    stopsPropagation: true,
    run: (h, s) => (s.isPreviewOpen ? h.closePreview() : s.isMenuOpen ? h.closeMenu() : h.reset()),
  },
  menu: {
    id: 'menu',
    actions: null,
    when: (s) => s.isMenuOpen && s.isMenuKeyboardMode,
    consumesItself: true,
    run: (h, _s, _a, event) => {
      if (h.menuKey(event)) event.preventDefault()
    },
  },
  openItem: { id: 'openItem', actions: ['openItem'], when: (s) => s.hasSelection, run: (h) => h.openItem() },
  focusSearch: {
    id: 'focusSearch',
    actions: ['focusSearch'],
    when: always,
    run: (h) => {
      h.closeMenu()
      h.focusSearch()
    },
  },
  pages: {
    id: 'pages',
    actions: ['prevPage', 'nextPage'],
    when: always,
    run: (h, s, action) => {
      h.closeMenu()
      if (action === 'prevPage' && s.currentPage > 1) h.goToPage(s.currentPage - 1)
      if (action === 'nextPage' && s.currentPage < lastPage(s)) h.goToPage(s.currentPage + 1)
    },
  },
  navigate: {
    id: 'navigate',
    actions: ['navigateUp', 'navigateDown'],
    when: (s) => s.total > 0,
    run: (h, _s, action) => h.navigate(action === 'navigateUp' ? 'up' : 'down'),
  },
  openMenu: {
    id: 'openMenu',
    actions: ['openMenu'],
    when: (s) => !s.isPreviewOpen && s.total > 0 && s.hasSelection,
    run: (h) => h.openMenu(),
  },
  closeMenu: { id: 'closeMenu', actions: ['closeMenu'], when: (s) => !s.isPreviewOpen && s.isMenuOpen, run: (h) => h.closeMenu() },
  toggleAdvanced: { id: 'toggleAdvanced', actions: ['toggleAdvanced'], when: always, run: (h) => h.toggleAdvanced() },
  preview: {
    id: 'preview',
    actions: ['preview'],
    when: (s) => !s.isFocusEditable && s.hasSelection && s.isSelectedFile,
    run: (h) => h.preview(),
  },
  locateFile: { id: 'locateFile', actions: ['locateFile'], when: (s) => s.hasSelection, run: (h) => h.locateFile() },
  copy: { id: 'copy', actions: ['copy'], when: (s) => s.hasSelection, run: (h) => h.copy() },
  cut: { id: 'cut', actions: ['cut'], when: (s) => s.hasSelection, run: (h) => h.cut() },
  copyCut: {
    id: 'copyCut',
    actions: ['copy', 'cut'],
    when: (s) => s.hasSelection,
    run: (h, _s, action) => (action === 'copy' ? h.copy() : h.cut()),
  },
  pageUp: {
    id: 'pageUp',
    actions: ['pageUp'],
    when: (s) => s.currentPage > 1,
    passesOnWhenRefused: true,
    run: (h, s) => h.goToPage(s.currentPage - 1),
  },
  pageDown: {
    id: 'pageDown',
    actions: ['pageDown'],
    when: (s) => s.currentPage < lastPage(s),
    passesOnWhenRefused: true,
    run: (h, s) => h.goToPage(s.currentPage + 1),
  },
  plugins: {
    id: 'plugins',
    actions: ['togglePlugin1', 'togglePlugin2', 'togglePlugin3'],
    when: always,
    run: (h, _s, action) => h.togglePlugin?.(PLUGINS[action as keyof typeof PLUGINS]),
  },
  cycleKind: { id: 'cycleKind', actions: ['cycleKind'], when: always, run: (h) => h.cycleKind?.() },
} satisfies Record<string, SearchKeyEntry>

/** The Search view's table, in order. */
export const SEARCH_KEY_TABLE: readonly SearchKeyEntry[] = [
  ENTRIES.escape,
  ENTRIES.menu,
  ENTRIES.openItem,
  ENTRIES.focusSearch,
  ENTRIES.pages,
  ENTRIES.navigate,
  ENTRIES.openMenu,
  ENTRIES.closeMenu,
  ENTRIES.toggleAdvanced,
  ENTRIES.preview,
  ENTRIES.locateFile,
  ENTRIES.copy,
  ENTRIES.cut,
  ENTRIES.pageUp,
  ENTRIES.pageDown,
  ENTRIES.plugins,
  ENTRIES.cycleKind,
]

/** The content search view's table, in order (its open action takes folders too; that is the handler's). */
export const CONTENT_SEARCH_KEY_TABLE: readonly SearchKeyEntry[] = [
  ENTRIES.escape,
  ENTRIES.menu,
  ENTRIES.focusSearch,
  ENTRIES.pages,
  ENTRIES.openItem,
  ENTRIES.navigate,
  ENTRIES.openMenu,
  ENTRIES.closeMenu,
  ENTRIES.copyCut,
  ENTRIES.toggleAdvanced,
  ENTRIES.preview,
  ENTRIES.locateFile,
  ENTRIES.pageUp,
  ENTRIES.pageDown,
]

export function isEditableElement(el: Element | null | undefined): boolean {
  if (!el) return false
  const tag = el.tagName
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true
  if (tag === 'INPUT') {
    const type = (el as HTMLInputElement).type
    return !['button', 'checkbox', 'radio', 'submit', 'reset', 'range', 'color', 'file', 'image'].includes(type)
  }
  return (el as HTMLElement).isContentEditable === true || el.getAttribute('contenteditable') === 'true'
}

/** Runs the first entry whose shortcut matches; returns its id, or null when none matched or all passed it on. */
export function dispatchSearchKey(
  event: KeyboardEvent,
  match: KeyMatcher,
  state: SearchKeyState,
  handlers: SearchKeyHandlers,
  table: readonly SearchKeyEntry[] = SEARCH_KEY_TABLE,
): string | null {
  for (const entry of table) {
    let action: string | undefined
    if (entry.actions === null) {
      if (!entry.when(state, '')) continue
      action = ''
    } else {
      action = entry.actions.find((a) => match(event, a))
      if (action === undefined) continue
      if (!entry.when(state, action)) {
        if (entry.passesOnWhenRefused) continue
        return entry.id
      }
    }
    if (!entry.consumesItself) event.preventDefault()
    if (entry.stopsPropagation) event.stopPropagation()
    entry.run(handlers, state, action, event)
    return entry.id
  }
  return null
}

export interface UseSearchKeysOptions extends UseShortcutsOptions {
  group: ShortcutGroup
  table?: readonly SearchKeyEntry[]
  state: () => SearchKeyState
  handlers: SearchKeyHandlers
  isActive?: () => boolean
  /** Where the listener goes; the document by default. */
  target?: () => EventTarget | undefined
}

/** Attaches the view's key handling to the page while the calling component is mounted. */
export function useSearchKeys(options: UseSearchKeysOptions) {
  const { matchShortcut } = useShortcuts(options.group, options)
  const onKeydown = (event: Event) => {
    if (options.isActive && !options.isActive()) return
    dispatchSearchKey(event as KeyboardEvent, matchShortcut, options.state(), options.handlers, options.table)
  }
  const target = () => options.target?.() ?? (typeof document === 'undefined' ? undefined : document)
  onMounted(() => target()?.addEventListener('keydown', onKeydown))
  onUnmounted(() => target()?.removeEventListener('keydown', onKeydown))
  return { onKeydown }
}
