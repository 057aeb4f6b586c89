import { describe, expect, it } from 'vitest'
import { FONT_SIZE, PAGE_SIZE, ROW_HEIGHT, limitDisplayPref, readDisplayPref } from './displayPrefs'

describe('typed display preferences', () => {
  it.each([
    [PAGE_SIZE, '5000', 1000],
    [PAGE_SIZE, '0', 10],
    [PAGE_SIZE, 'ten', 10],
    [PAGE_SIZE, '', 10],
    [PAGE_SIZE, '-3', 1],
    [PAGE_SIZE, 37, 37],
    [PAGE_SIZE, '25.9', 25],
    [FONT_SIZE, '0', 14],
    [FONT_SIZE, 'big', 14],
    [FONT_SIZE, '3', 8],
    [FONT_SIZE, '99', 30],
    [ROW_HEIGHT, 'x', 40],
    [ROW_HEIGHT, '5', 10],
    [ROW_HEIGHT, '500', 100],
    [ROW_HEIGHT, 28, 28],
  ])('%#: %j gives %j', (pref, typed, value) => {
    expect(limitDisplayPref(pref, typed)).toBe(value)
  })

  it.each([
    [null, 10],
    ['50', 50],
    ['garbage', 10],
    ['100000', 1000],
  ])('kept page size %j reads as %j', (kept, value) => {
    const store = new Map<string, string>()
    if (kept !== null) store.set('pageSizePref', kept)
    expect(readDisplayPref({ getItem: (k) => store.get(k) ?? null, setItem: () => {}, removeItem: () => {} }, PAGE_SIZE)).toBe(value)
  })
})
