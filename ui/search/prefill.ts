/**
 * Prefill of the Search view's form from the page address. A global hot key opens the view
 * with a prepared search by putting a base64-encoded JSON object into the address as the
 * name of a query parameter (its value is ignored).
 *
 *   const fields = readPrefill(location.search)   // null when no parameter name reads
 *   if (fields) Object.assign(form, fields)
 */
import { fileTimeToDate } from './format'
import { defaultSearchForm, type SearchForm } from './searchModel'

const BYTES_PER_MEGABYTE = 1048576

/**
 * Decodes base64 text leniently: white space is skipped and missing "=" padding is accepted.
 * Returns null for text that is not base64.
 */
export function decodeLenientBase64(text: string): Uint8Array | null {
  const compact = text.replace(/\s+/g, '').replace(/=+$/, '')
  if (compact === '' || !/^[A-Za-z0-9+/]*$/.test(compact) || compact.length % 4 === 1) return null
  const padded = compact + '='.repeat((4 - (compact.length % 4)) % 4)
  try {
    const binary = atob(padded)
    return Uint8Array.from(binary, (c) => c.charCodeAt(0))
  } catch {
    return null
  }
}

function jsonObjectOf(bytes: Uint8Array | null): Record<string, unknown> | null {
  if (bytes === null) return null
  try {
    const value: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes))
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null
  } catch {
    return null
  }
}

/**
 * The JSON object a parameter name holds, or null. The usual query decoding turns an
 * unescaped "+" of the base64 text into a space; when the name does not read with its white
 * space skipped, it is read once more with each space taken back as "+".
 */
export function readPrefillName(name: string): Record<string, unknown> | null {
  return jsonObjectOf(decodeLenientBase64(name)) ?? (name.includes(' ') ? jsonObjectOf(decodeLenientBase64(name.replace(/ /g, '+'))) : null)
}

const FORM_DEFAULTS = defaultSearchForm()

function isFormField(key: string): key is keyof SearchForm {
  return Object.prototype.hasOwnProperty.call(FORM_DEFAULTS, key)
}

function dateOf(value: unknown): Date | null | undefined {
  if (value === 0 || value === null || value === '0') return null
  if (typeof value !== 'number' && typeof value !== 'string') return undefined
  const date = fileTimeToDate(value)
  return Number.isNaN(date.getTime()) ? undefined : date
}

function megabytesOf(value: unknown): number | null | undefined {
  if (value === null) return null
  return typeof value === 'number' && Number.isFinite(value) ? value / BYTES_PER_MEGABYTE : undefined
}

/** Same JSON kind as the field's default (null-able fields take numbers); lists must hold strings. */
function fitsField(key: keyof SearchForm, value: unknown): boolean {
  const sample = FORM_DEFAULTS[key]
  if (Array.isArray(sample)) return Array.isArray(value) && value.every((v) => typeof v === 'string')
  return typeof value === typeof sample
}

/**
 * The form fields an object carries: `modified_left`/`modified_right` as FILETIME ticks become
 * date-times (0 or null: none), `size_left`/`size_right` in bytes become megabytes (0 stays 0),
 * other fields are taken as given. Keys that are not form fields, and values of the wrong
 * kind (which would break the form's controls), are left out.
 */
export function prefillFields(object: Record<string, unknown>): Partial<SearchForm> {
  const fields: Record<string, unknown> = {}
  for (const [key, value] of Object.entries(object)) {
    if (!isFormField(key)) continue
    let taken: unknown
    if (key === 'modified_left' || key === 'modified_right') taken = dateOf(value)
    else if (key === 'size_left' || key === 'size_right') taken = megabytesOf(value)
    else taken = fitsField(key, value) ? (Array.isArray(value) ? [...value] : value) : undefined
    if (taken !== undefined) fields[key] = taken
  }
  return fields as Partial<SearchForm>
}

/**
 * The prefill of a page address's query (with or without its leading "?"): the fields of the
 * first parameter whose name reads as base64 JSON, or null when none does.
 */
export function readPrefill(query: string): Partial<SearchForm> | null {
  for (const name of new URLSearchParams(query).keys()) {
    const object = readPrefillName(name)
    if (object) return prefillFields(object)
  }
  return null
}
