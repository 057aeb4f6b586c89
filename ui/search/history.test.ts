import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope, reactive } from 'vue'
import { HISTORY_LIMIT, formatPresetTime, formatRelativeTime, newEntryId, useSearchHistory } from './history'

const KEY = 'search_history_file'

beforeEach(() => {
  localStorage.clear()
  vi.useFakeTimers()
})
afterEach(() => {
  vi.useRealTimers()
})

const stored = () => JSON.parse(localStorage.getItem(KEY) ?? 'null')

describe('search history', () => {
  it('records a query 1000 ms after it stood, trimmed, with a copy of its options', () => {
    const store = useSearchHistory(KEY)
    const form = reactive({ mode: 'wildcard', wildcard_options: ['a'] })
    store.scheduleAdd('  report  ', form, 7)
    vi.advanceTimersByTime(999)
    expect(store.histories.value).toEqual([])
    form.wildcard_options.push('changed later')
    vi.advanceTimersByTime(1)
    expect(store.histories.value).toHaveLength(1)
    const [entry] = stored()
    expect(entry).toMatchObject({ search_content: 'report', result_count: 7, params: { mode: 'wildcard', wildcard_options: ['a'] } })
    expect(entry.id.startsWith(`${entry.timestamp}_`)).toBe(true)
  })

  it('a query changed within the second records only the second one', () => {
    const store = useSearchHistory(KEY)
    store.scheduleAdd('rep', {}, 3)
    vi.advanceTimersByTime(600)
    store.scheduleAdd('report', {}, 2)
    vi.advanceTimersByTime(1000)
    expect(store.histories.value.map((e) => e.search_content)).toEqual(['report'])
  })

  it.each([
    ['cancelScheduledAdd', (s: ReturnType<typeof useSearchHistory>) => s.cancelScheduledAdd()],
    ['blank text', (s: ReturnType<typeof useSearchHistory>) => s.scheduleAdd('   ', {}, 4)],
  ])('%s records nothing', (_name, act) => {
    const store = useSearchHistory(KEY)
    store.scheduleAdd('x', {}, 1)
    act(store)
    vi.advanceTimersByTime(2000)
    expect(store.histories.value).toEqual([])
    expect(localStorage.getItem(KEY)).toBeNull()
  })

  it('drops the pending record when its view closes', () => {
    const scope = effectScope()
    const store = scope.run(() => useSearchHistory(KEY))!
    store.scheduleAdd('x', {}, 1)
    scope.stop()
    vi.advanceTimersByTime(2000)
    expect(localStorage.getItem(KEY)).toBeNull()
  })

  it('keeps texts unique (a rerun moves to the top with the new count) and 50 entries at most', () => {
    const store = useSearchHistory(KEY)
    for (let i = 1; i <= HISTORY_LIMIT + 1; i++) {
      store.scheduleAdd(`q${i}`, {}, i)
      vi.advanceTimersByTime(1000)
    }
    expect(store.histories.value).toHaveLength(50)
    expect(store.histories.value[0].search_content).toBe('q51')
    expect(store.histories.value.some((e) => e.search_content === 'q1')).toBe(false)
    store.scheduleAdd('q10', { again: true }, 99)
    vi.advanceTimersByTime(1000)
    expect(store.histories.value).toHaveLength(50)
    expect(store.histories.value[0]).toMatchObject({ search_content: 'q10', result_count: 99, params: { again: true } })
    expect(store.histories.value.filter((e) => e.search_content === 'q10')).toHaveLength(1)
  })

  it('deletes one entry, clears all, and reads the stored list when opened', () => {
    const store = useSearchHistory(KEY)
    for (const q of ['a', 'b', 'c']) {
      store.scheduleAdd(q, {}, 1)
      vi.advanceTimersByTime(1000)
    }
    store.deleteHistory(store.histories.value[1].id)
    expect(useSearchHistory(KEY).histories.value.map((e) => e.search_content)).toEqual(['c', 'a'])
    store.clearHistory()
    expect(stored()).toEqual([])
  })

  it.each(['not json', '{"a":1}'])('an unreadable stored list %s counts as empty', (text) => {
    localStorage.setItem(KEY, text)
    const spy = vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(useSearchHistory(KEY).histories.value).toEqual([])
    spy.mockRestore()
  })
})

beforeAll(() => {
  vi.stubEnv('TZ', 'UTC')
})
afterAll(() => {
  vi.unstubAllEnvs()
})

const NOW = Date.UTC(2024, 2, 15, 12, 0, 0)
const MIN = 60_000

describe('formatRelativeTime', () => {
  it.each([
    [0, 'Just now', '刚刚'],
    [59_999, 'Just now', '刚刚'],
    [MIN, '1m ago', '1分钟前'],
    [59 * MIN + 59_000, '59m ago', '59分钟前'],
    [60 * MIN, '1h ago', '1小时前'],
    [23 * 60 * MIN + 59 * MIN, '23h ago', '23小时前'],
    [24 * 60 * MIN, '1d ago', '1天前'],
    [7 * 24 * 60 * MIN - 1, '6d ago', '6天前'],
    [8 * 24 * 60 * MIN, '03-07', '03-07'],
    [300 * 24 * 60 * MIN, '05-20', '05-20'],
  ])('%s ms ago: %s / %s', (age, en, zh) => {
    expect(formatRelativeTime(NOW - age, 'en', NOW)).toBe(en)
    expect(formatRelativeTime(NOW - age, 'zh', NOW)).toBe(zh)
  })
})

describe('formatPresetTime', () => {
  it.each([
    ['zh', '2024-03-05 09:07'],
    ['en', '03/05/2024 09:07'],
  ])('%s: %s', (locale, text) => {
    expect(formatPresetTime(Date.UTC(2024, 2, 5, 9, 7, 33), locale)).toBe(text)
  })
})

describe('newEntryId', () => {
  it('is the creation time, "_" and up to nine base-36 characters', () => {
    const ids = Array.from({ length: 50 }, () => newEntryId(1234))
    for (const id of ids) expect(id).toMatch(/^1234_[0-9a-z]{1,9}$/)
    expect(new Set(ids).size).toBeGreaterThan(45)
  })
})
