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
import { newEntryId, plainCopy } from './storeIds'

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
