// The body of a name search (POST /api/search) and how it is built from the form.

import { dateToFileTime } from './format'
import { categoryExtensions, type SearchForm, type WildcardOption } from './searchModel'

export type WildcardParam = Record<WildcardOption, boolean>

/** Fields in the order they are written. */
export interface SearchCondition {
  search_content: string
  mode: string
  case_sensitive: boolean
  search_by: string
  sort_by: string
  sort_asc: boolean
  content_plugin: string[]
  kind: number
  start: number
  end: number
  path?: string
  path_mode?: string
  wildcard_param?: WildcardParam
  ext?: string[]
  /** FILETIME ticks, exact: serialise with `toJsonText`. */
  modified_left?: bigint
  modified_right?: bigint
  /** Bytes. */
  size_left?: number
  size_right?: number
}

/** Rows `start` to `end` of the whole sorted result set, both zero-based and inclusive. */
export interface RowWindow {
  start: number
  end: number
}

const BYTES_PER_MEGABYTE = 1048576

/**
 * Rewrites the simple query syntax into the service's expressions: white-space
 * runs and each "&" become "<and>", then "|" "<or>", "!" "<not>", "(" "<left>"
 * and ")" "<right>". Advanced text and the empty text pass unchanged.
 */
export function toSearchExpression(text: string, advanced: boolean): string {
  if (advanced || text === '') return text
  return text
    .trim()
    .replace(/\s+|&/g, '<and>')
    .replace(/\|/g, '<or>')
    .replace(/!/g, '<not>')
    .replace(/\(/g, '<left>')
    .replace(/\)/g, '<right>')
}

/** Custom extensions: split at commas, pieces trimmed, empty pieces dropped, case and dots kept. */
export function parseCustomExtensions(text: string): string[] {
  return text
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '')
}

function extList(form: SearchForm): string[] {
  if (form.extCategory === 'custom') return parseCustomExtensions(form.customExts)
  return [...(categoryExtensions(form.extCategory) ?? [])]
}

const isSetDate = (d: Date | null | undefined): d is Date => d instanceof Date && !Number.isNaN(d.getTime())
const isSetSize = (n: number | null | undefined): n is number => typeof n === 'number' && Number.isFinite(n)

/**
 * The condition for one window of rows. `advanced` says whether the query and
 * path are already in the service's syntax (no rewrite). `load_icons`,
 * `extCategory` and `customExts` are never sent.
 */
export function buildSearchCondition(form: SearchForm, window: RowWindow, advanced: boolean): SearchCondition {
  const condition: SearchCondition = {
    search_content: toSearchExpression(form.search_content, advanced),
    mode: form.mode,
    case_sensitive: form.case_sensitive,
    search_by: form.search_by,
    sort_by: form.sort_by,
    sort_asc: form.sort_asc,
    content_plugin: [...form.content_plugin],
    kind: form.kind,
    start: window.start,
    end: window.end,
  }
  if (form.path !== '') {
    condition.path = toSearchExpression(form.path, advanced)
    condition.path_mode = form.path_mode
  }
  if (form.mode === 'wildcard' && form.wildcard_options.length > 0) {
    const chosen = new Set(form.wildcard_options)
    condition.wildcard_param = {
      match_prefix: chosen.has('match_prefix'),
      match_suffix: chosen.has('match_suffix'),
      match_whole_word: chosen.has('match_whole_word'),
      match_diacritics: chosen.has('match_diacritics'),
      ignore_punctuation: chosen.has('ignore_punctuation'),
      ignore_whitespace: chosen.has('ignore_whitespace'),
    }
  }
  if (form.kind === 2) condition.ext = extList(form)
  if (isSetDate(form.modified_left)) condition.modified_left = dateToFileTime(form.modified_left)
  if (isSetDate(form.modified_right)) condition.modified_right = dateToFileTime(form.modified_right)
  if (isSetSize(form.size_left)) condition.size_left = form.size_left * BYTES_PER_MEGABYTE
  if (isSetSize(form.size_right)) condition.size_right = form.size_right * BYTES_PER_MEGABYTE
  return condition
}

/** Request bodies with tick counts are written by the shared JSON writer. */
export { toJsonText } from '../shell/json'
