/**
 * Search history: queries that found something, newest first, kept in the local store under a
 * key chosen by the view ("search_history_file" for the Search view).
 *
 *   const history = useSearchHistory('search_history_file')
 *   history.scheduleAdd(query, options, total)   // recorded 1000 ms later unless superseded
 *   <SearchHistoryButton :histories="history.histories.value" @apply=… @delete="history.deleteHistory"
 *                        @clear="history.clearHistory" />
 *
 * Created inside a component, the store drops its pending record when the component unmounts.
 */
import { getCurrentScope, onScopeDispose, ref, type Ref } from 'vue'

// Identifiers, copies and relative times, shared with the preset store.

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

export interface HistoryEntry {
  id: string
  search_content: string
  params: Record<string, unknown>
  result_count: number
  timestamp: number
}

export const HISTORY_LIMIT = 50
export const HISTORY_RECORD_DELAY_MS = 1000

export interface SearchHistoryStore {
  histories: Ref<HistoryEntry[]>
  scheduleAdd(text: string, params: Record<string, unknown>, resultCount: number): void
  cancelScheduledAdd(): void
  deleteHistory(id: string): void
  clearHistory(): void
  loadHistory(): void
}

function isEntry(value: unknown): value is HistoryEntry {
  const v = value as HistoryEntry | null
  return typeof v === 'object' && v !== null && typeof v.id === 'string' && typeof v.search_content === 'string'
}

export function useSearchHistory(storageKey: string, storage: Storage = localStorage): SearchHistoryStore {
  const histories = ref<HistoryEntry[]>([])
  let pending: ReturnType<typeof setTimeout> | null = null

  function loadHistory(): void {
    try {
      const parsed: unknown = JSON.parse(storage.getItem(storageKey) ?? '[]')
      histories.value = Array.isArray(parsed) ? parsed.filter(isEntry) : []
    } catch (err) {
      console.error('Failed to load search history:', err)
      histories.value = []
    }
  }

  function save(): void {
    try {
      storage.setItem(storageKey, JSON.stringify(histories.value))
    } catch (err) {
      console.error('Failed to save search history:', err)
    }
  }

  function record(text: string, params: Record<string, unknown>, resultCount: number): void {
    const query = text.trim()
    if (query === '') return
    const now = Date.now()
    const entry: HistoryEntry = {
      id: newEntryId(now),
      search_content: query,
      params: plainCopy(params),
      result_count: resultCount,
      timestamp: now,
    }
    histories.value = [entry, ...histories.value.filter((e) => e.search_content !== query)].slice(0, HISTORY_LIMIT)
    save()
  }

  function cancelScheduledAdd(): void {
    if (pending !== null) clearTimeout(pending)
    pending = null
  }

  function scheduleAdd(text: string, params: Record<string, unknown>, resultCount: number): void {
    cancelScheduledAdd()
    // Copied now: the form may change during the delay, the entry keeps what found the results.
    const snapshot = plainCopy(params)
    pending = setTimeout(() => {
      pending = null
      record(text, snapshot, resultCount)
    }, HISTORY_RECORD_DELAY_MS)
  }

  function deleteHistory(id: string): void {
    histories.value = histories.value.filter((e) => e.id !== id)
    save()
  }

  function clearHistory(): void {
    histories.value = []
    save()
  }

  loadHistory()
  if (getCurrentScope()) onScopeDispose(cancelScheduledAdd)
  return { histories, scheduleAdd, cancelScheduledAdd, deleteHistory, clearHistory, loadHistory }
}
