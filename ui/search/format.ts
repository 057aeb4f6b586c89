// Formatting shared by every result list: sizes, FILETIME times and extensions.
//
// The service counts time in FILETIME ticks: 100-nanosecond intervals since
// 1601-01-01 00:00 UTC. Present-day tick counts (about 1.3e17) lie far beyond
// Number.MAX_SAFE_INTEGER, so conversions work on BigInt and never round.

/** Ticks as the service sends them (a JSON number), as decimal text, or exact. */
export type FileTimeTicks = number | string | bigint

/** Milliseconds from 1601-01-01 to 1970-01-01 00:00 UTC. */
export const FILETIME_EPOCH_OFFSET_MS = 11644473600000n

const TICKS_PER_MS = 10000n

function toBigInt(ticks: FileTimeTicks): bigint | null {
  if (typeof ticks === 'bigint') return ticks
  if (typeof ticks === 'number') return Number.isFinite(ticks) ? BigInt(Math.trunc(ticks)) : null
  const text = ticks.trim()
  return /^-?\d+$/.test(text) ? BigInt(text) : null
}

/**
 * The date-time of a tick count. Ticks are divided down to whole milliseconds,
 * dropping the remainder. Text that is not a decimal integer gives an invalid Date.
 */
export function fileTimeToDate(ticks: FileTimeTicks): Date {
  const exact = toBigInt(ticks)
  if (exact === null) return new Date(NaN)
  return new Date(Number(exact / TICKS_PER_MS - FILETIME_EPOCH_OFFSET_MS))
}

/**
 * The exact tick count of a date-time. Serialise the result with `toJsonText`
 * (condition.ts): JSON.stringify cannot write a bigint.
 * @throws RangeError for an invalid Date.
 */
export function dateToFileTime(date: Date): bigint {
  const ms = date.getTime()
  if (Number.isNaN(ms)) throw new RangeError('dateToFileTime: invalid date')
  return (BigInt(ms) + FILETIME_EPOCH_OFFSET_MS) * TICKS_PER_MS
}

const KB = 1024
const MB = 1048576
const GB = 1073741824

/** Bytes as "1023 B", "1.50 KB", "2.00 MB" or "5120.00 GB"; GB is the largest unit. */
export function formatSize(bytes: number): string {
  if (bytes < KB) return `${bytes} B`
  if (bytes < MB) return `${(bytes / KB).toFixed(2)} KB`
  if (bytes < GB) return `${(bytes / MB).toFixed(2)} MB`
  return `${(bytes / GB).toFixed(2)} GB`
}

// Date.toLocaleString builds a formatter on every call; a table of rows reuses one per locale.
const DATE_TIME_PARTS: Intl.DateTimeFormatOptions = { year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric', second: 'numeric' }
const formatters = new Map<string, Intl.DateTimeFormat>()

/**
 * The date-time in the web view's local form for its language, or for `locale`
 * when given (the text of `Date.toLocaleString`).
 */
export function formatDate(ticks: FileTimeTicks, locale?: string): string {
  const date = fileTimeToDate(ticks)
  if (Number.isNaN(date.getTime())) return date.toLocaleString(locale)
  const key = locale ?? ''
  let formatter = formatters.get(key)
  if (formatter === undefined) formatters.set(key, (formatter = new Intl.DateTimeFormat(locale, DATE_TIME_PARTS)))
  return formatter.format(date)
}

/** Local time as year/month/day hour:minute:second without leading zeros: "2024/3/5 9:7:3". */
export function formatDateTimeCompact(ticks: FileTimeTicks): string {
  const d = fileTimeToDate(ticks)
  return `${d.getFullYear()}/${d.getMonth() + 1}/${d.getDate()} ${d.getHours()}:${d.getMinutes()}:${d.getSeconds()}`
}

/**
 * Lower-case extension of the last "/"-separated component of `name`, without
 * the dot; empty when that component has no dot or ends with one.
 */
export function extensionOf(name: string): string {
  const base = name.slice(name.lastIndexOf('/') + 1)
  const dot = base.lastIndexOf('.')
  if (dot === -1 || dot === base.length - 1) return ''
  return base.slice(dot + 1).toLowerCase()
}
