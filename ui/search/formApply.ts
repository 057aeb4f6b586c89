// The Search view's option sets for its history and presets, and applying them to the form.

import { plainCopy } from './history'
import type { SearchForm } from './searchModel'

const HISTORY_FIELDS = ['mode', 'search_by', 'case_sensitive', 'sort_by', 'sort_asc', 'content_plugin', 'kind', 'path', 'path_mode', 'wildcard_options'] as const

/** The options a history entry records. */
export function historyParams(form: SearchForm): Record<string, unknown> {
  return Object.fromEntries(HISTORY_FIELDS.map((field) => [field, plainCopy(form[field])]))
}

/** The option set a preset saves (dates as ISO text, sizes in megabytes). */
export function presetParams(form: SearchForm): Record<string, unknown> {
  return {
    search_content: form.search_content,
    mode: form.mode,
    kind: form.kind,
    extCategory: form.extCategory,
    customExts: form.customExts,
    case_sensitive: form.case_sensitive,
    search_by: form.search_by,
    sort_by: form.sort_by,
    sort_asc: form.sort_asc,
    content_plugin: [...form.content_plugin],
    modified_left: form.modified_left ? form.modified_left.toISOString() : null,
    modified_right: form.modified_right ? form.modified_right.toISOString() : null,
    size_left: form.size_left,
    size_right: form.size_right,
    path: form.path,
    path_mode: form.path_mode,
    wildcard_options: [...form.wildcard_options],
  }
}

const sameKind = (value: unknown, sample: unknown) =>
  Array.isArray(sample) ? Array.isArray(value) : value !== undefined && typeof value === typeof sample

/** A history entry: its query, and each recorded option that is a form field (lists copied). */
export function applyHistoryEntry(form: SearchForm, entry: { search_content: string; params: Record<string, unknown> }): void {
  form.search_content = entry.search_content
  for (const [key, value] of Object.entries(entry.params ?? {})) {
    if (!(key in form) || key === 'search_content') continue
    const field = key as keyof SearchForm
    if (sameKind(value, form[field])) (form as unknown as Record<string, unknown>)[field] = plainCopy(value)
  }
}

function isoDate(value: unknown): Date | null {
  if (typeof value !== 'string') return null
  const date = new Date(value)
  return Number.isNaN(date.getTime()) ? null : date
}

const sizeOf = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null)

/** A preset's option set over the form; missing lists become their empty or base values. */
export function applyPresetParams(form: SearchForm, params: Record<string, unknown>): void {
  const p = params as Partial<Record<keyof SearchForm, unknown>>
  const take = <K extends keyof SearchForm>(field: K) => {
    if (sameKind(p[field], form[field])) form[field] = p[field] as SearchForm[K]
  }
  if (typeof p.search_content === 'string') form.search_content = p.search_content
  for (const field of ['mode', 'kind', 'extCategory', 'customExts', 'case_sensitive', 'search_by', 'sort_by', 'sort_asc', 'path_mode'] as const) take(field)
  form.content_plugin = Array.isArray(p.content_plugin) ? plainCopy(p.content_plugin as SearchForm['content_plugin']) : ['']
  form.modified_left = isoDate(p.modified_left)
  form.modified_right = isoDate(p.modified_right)
  form.size_left = sizeOf(p.size_left)
  form.size_right = sizeOf(p.size_right)
  form.path = typeof p.path === 'string' ? p.path : ''
  form.wildcard_options = Array.isArray(p.wildcard_options) ? plainCopy(p.wildcard_options as SearchForm['wildcard_options']) : []
}
