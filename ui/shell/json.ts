/**
 * JSON text of a value that may hold bigints (FILETIME tick counts), written as exact
 * integers. Otherwise as JSON.stringify: undefined members and functions are left out,
 * undefined list elements become null, dates become their ISO text.
 */
export function toJsonText(value: unknown): string {
  if (typeof value === 'bigint') return value.toString()
  if (Array.isArray(value)) return `[${value.map((v) => (v === undefined || typeof v === 'function' ? 'null' : toJsonText(v))).join(',')}]`
  if (value !== null && typeof value === 'object' && !(value instanceof Date)) {
    const members = Object.entries(value).filter(([, v]) => v !== undefined && typeof v !== 'function')
    return `{${members.map(([k, v]) => `${JSON.stringify(k)}:${toJsonText(v)}`).join(',')}}`
  }
  return JSON.stringify(value) ?? 'null'
}
