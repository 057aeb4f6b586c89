import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest'
import { formatPresetTime, formatRelativeTime, newEntryId } from './storeIds'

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
