// How the Search view keeps its options in the local store: one key per option,
// written when its control changes and read when the view is created.

import {
  CONTENT_PLUGIN_CHOICES,
  EXTENSION_CATEGORIES,
  MODE_CHOICES,
  SEARCH_BY_CHOICES,
  SORT_BY_CHOICES,
  WILDCARD_OPTION_CHOICES,
  defaultSearchForm,
  type ExtCategory,
  type Kind,
  type SearchForm,
} from './searchModel'

export type KeyValueStore = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>

/** The kept fields of the form; the query and the path are not kept. */
export type KeptField = Exclude<keyof SearchForm, 'search_content' | 'path'>

export const SEARCH_PREF_KEYS: Readonly<Record<KeptField, string>> = {
  mode: 'modePref',
  search_by: 'searchByPref',
  case_sensitive: 'caseSensitivePref',
  sort_by: 'sortByPref',
  sort_asc: 'sortAscPref',
  content_plugin: 'contentPlugins',
  modified_left: 'modifiedFromPref',
  modified_right: 'modifiedToPref',
  size_left: 'sizeFromPref',
  size_right: 'sizeToPref',
  path_mode: 'pathModePref',
  wildcard_options: 'wildcardOptions',
  kind: 'kindPref',
  extCategory: 'extCategory',
  customExts: 'customExts',
  load_icons: 'loadIcons',
}

/** Whether the query and path are already in the service's expression syntax. */
export const ADVANCED_EXPRESSION_KEY = 'advancedExpression'

/** The keys the view's Reset removes; display preferences, history and presets survive it. */
export const SEARCH_RESET_KEYS: readonly string[] = [
  ADVANCED_EXPRESSION_KEY,
  'modePref',
  'kindPref',
  'extCategory',
  'customExts',
  'caseSensitivePref',
  'searchByPref',
  'sortByPref',
  'sortAscPref',
  'contentPlugins',
  'modifiedFromPref',
  'modifiedToPref',
  'sizeFromPref',
  'sizeToPref',
  'loadIcons',
  'pathModePref',
  'wildcardOptions',
  'pageSelection',
]

// The view only ever writes well-formed values; a kept value that does not
// read (edited by hand, or from an older client) falls back to the default.

function oneOf<T>(text: string | null, allowed: readonly T[], fallback: T): T {
  return allowed.find((v) => String(v) === text) ?? fallback
}

function bool(text: string | null, fallback: boolean): boolean {
  return text === 'true' ? true : text === 'false' ? false : fallback
}

function listOf<T>(text: string | null, allowed: readonly T[], fallback: T[]): T[] {
  if (text === null) return fallback
  try {
    const parsed: unknown = JSON.parse(text)
    if (!Array.isArray(parsed)) return fallback
    return [...new Set(parsed)].filter((v): v is T => allowed.includes(v as T))
  } catch {
    return fallback
  }
}

function date(text: string | null): Date | null {
  if (text === null) return null
  const d = new Date(text)
  return Number.isNaN(d.getTime()) ? null : d
}

function megabytes(text: string | null): number | null {
  if (text === null || text.trim() === '') return null
  const n = Number(text)
  return Number.isFinite(n) && n >= 0 ? n : null
}

const values = <T>(choices: readonly { value: T }[]): T[] => choices.map((c) => c.value)
const CATEGORY_VALUES: ExtCategory[] = [...EXTENSION_CATEGORIES.map((c) => c.value), 'custom']

/** The form as the view builds it when it opens: kept values over the defaults, query and path empty. */
export function readSearchForm(store: KeyValueStore): SearchForm {
  const d = defaultSearchForm()
  const get = (field: KeptField) => store.getItem(SEARCH_PREF_KEYS[field])
  return {
    ...d,
    mode: oneOf(get('mode'), values(MODE_CHOICES), d.mode),
    search_by: oneOf(get('search_by'), values(SEARCH_BY_CHOICES), d.search_by),
    case_sensitive: bool(get('case_sensitive'), d.case_sensitive),
    sort_by: oneOf(get('sort_by'), values(SORT_BY_CHOICES), d.sort_by),
    sort_asc: bool(get('sort_asc'), d.sort_asc),
    content_plugin: listOf(get('content_plugin'), values(CONTENT_PLUGIN_CHOICES), d.content_plugin),
    modified_left: date(get('modified_left')),
    modified_right: date(get('modified_right')),
    size_left: megabytes(get('size_left')),
    size_right: megabytes(get('size_right')),
    path_mode: oneOf(get('path_mode'), values(MODE_CHOICES), d.path_mode),
    wildcard_options: listOf(get('wildcard_options'), values(WILDCARD_OPTION_CHOICES), d.wildcard_options),
    kind: oneOf<Kind>(get('kind'), [0, 1, 2], d.kind),
    extCategory: oneOf(get('extCategory'), CATEGORY_VALUES, d.extCategory),
    customExts: get('customExts') ?? d.customExts,
    load_icons: bool(get('load_icons'), d.load_icons),
  }
}

/** Keeps one field of the form: cleared dates and sizes remove their key. */
export function writeSearchPref(store: KeyValueStore, form: SearchForm, field: KeptField): void {
  const key = SEARCH_PREF_KEYS[field]
  const value = form[field]
  if (value === null || (typeof value === 'number' && !Number.isFinite(value))) store.removeItem(key)
  else if (value instanceof Date) store.setItem(key, value.toISOString())
  else if (Array.isArray(value)) store.setItem(key, JSON.stringify(value))
  else store.setItem(key, String(value))
}

/**
 * Chooses an extension category. Custom brings back the kept custom list; any
 * other category empties it and forgets the kept one.
 */
export function chooseExtCategory(store: KeyValueStore, form: SearchForm, category: ExtCategory): void {
  form.extCategory = category
  writeSearchPref(store, form, 'extCategory')
  if (category === 'custom') {
    form.customExts = store.getItem(SEARCH_PREF_KEYS.customExts) ?? ''
  } else {
    form.customExts = ''
    store.removeItem(SEARCH_PREF_KEYS.customExts)
  }
}
