// Identifiers and relative times shared by the history and preset stores.

/** Creation time in milliseconds, "_", then up to nine random base-36 characters. */
export function newEntryId(now: number = Date.now()): string {
  return `${now}_${Math.random().toString(36).slice(2, 11)}`
}

/** A deep copy of plain data (reactive proxies included), as it will be stored. */
export function plainCopy<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T)
}

const MINUTE = 60_000
const HOUR = 60 * MINUTE
const DAY = 24 * HOUR

const two = (n: number) => String(n).padStart(2, '0')

/**
 * "Just now", "{m}m ago", "{h}h ago", "{d}d ago" (whole units) up to a week, then the local
 * month and day as "MM-DD"; in Chinese "刚刚", "{m}分钟前", "{h}小时前", "{d}天前".
 */
export function formatRelativeTime(timestamp: number, locale: string, now: number = Date.now()): string {
  const d = now - timestamp
  const zh = locale === 'zh'
  if (d < MINUTE) return zh ? '刚刚' : 'Just now'
  if (d < HOUR) return `${Math.floor(d / MINUTE)}${zh ? '分钟前' : 'm ago'}`
  if (d < DAY) return `${Math.floor(d / HOUR)}${zh ? '小时前' : 'h ago'}`
  if (d < 7 * DAY) return `${Math.floor(d / DAY)}${zh ? '天前' : 'd ago'}`
  const date = new Date(timestamp)
  return `${two(date.getMonth() + 1)}-${two(date.getDate())}`
}

/** Local "YYYY-MM-DD HH:mm" in Chinese, else "MM/DD/YYYY HH:mm". */
export function formatPresetTime(timestamp: number, locale: string): string {
  const d = new Date(timestamp)
  const time = `${two(d.getHours())}:${two(d.getMinutes())}`
  const [y, m, day] = [String(d.getFullYear()).padStart(4, '0'), two(d.getMonth() + 1), two(d.getDate())]
  return locale === 'zh' ? `${y}-${m}-${day} ${time}` : `${m}/${day}/${y} ${time}`
}
