import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest'
import {
  dateToFileTime,
  extensionOf,
  fileTimeToDate,
  formatDate,
  formatDateTimeCompact,
  formatSize,
  type FileTimeTicks,
} from './format'

// Local-time formatting is checked in UTC so the expected texts hold on any machine.
beforeAll(() => {
  vi.stubEnv('TZ', 'UTC')
})
afterAll(() => {
  vi.unstubAllEnvs()
})

describe('formatSize', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.00 KB'],
    [1536, '1.50 KB'],
    [1048575, '1024.00 KB'],
    [1048576, '1.00 MB'],
    [1073741823, '1024.00 MB'],
    [1073741824, '1.00 GB'],
    [5 * 1024 ** 4, '5120.00 GB'],
  ])('%i bytes is %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text)
  })
})

describe('FILETIME conversion', () => {
  it.each<[string, FileTimeTicks, string]>([
    ['a JSON number', 133541032230000000, '2024-03-05T09:07:03.000Z'],
    ['decimal text', '133541032230000000', '2024-03-05T09:07:03.000Z'],
    ['a bigint', 133541032230000000n, '2024-03-05T09:07:03.000Z'],
    ['zero', 0, '1601-01-01T00:00:00.000Z'],
    ['the Unix epoch', '116444736000000000', '1970-01-01T00:00:00.000Z'],
    ['ticks below a millisecond, dropped', '133541032230009999', '2024-03-05T09:07:03.000Z'],
    // As a double this count reads 133541032230020000, one millisecond later.
    ['text beyond 2^53, exact', '133541032230019999', '2024-03-05T09:07:03.001Z'],
  ])('reads %s', (_, ticks, iso) => {
    expect(fileTimeToDate(ticks).toISOString()).toBe(iso)
  })

  it.each(['', 'abc', '12.5', '1e17'])('gives an invalid date for the text %j', (text) => {
    expect(Number.isNaN(fileTimeToDate(text).getTime())).toBe(true)
  })

  it.each([
    ['2024-03-05T09:07:03.000Z', 133541032230000000n],
    ['1601-01-01T00:00:00.000Z', 0n],
    ['1970-01-01T00:00:00.000Z', 116444736000000000n],
    // Beyond 2^53 and not a double: a Number computation would round it.
    ['2100-01-01T00:00:00.001Z', 157469184000010000n],
  ])('writes %s as %s ticks, and reads it back', (iso, ticks) => {
    expect(dateToFileTime(new Date(iso))).toBe(ticks)
    expect(fileTimeToDate(ticks).toISOString()).toBe(iso)
  })

  it('refuses an invalid date', () => {
    expect(() => dateToFileTime(new Date(NaN))).toThrow(RangeError)
  })
})

describe('date texts', () => {
  it.each([
    [133541032230000000, '2024/3/5 9:7:3'],
    [dateToFileTime(new Date('2024-12-31T23:59:59Z')), '2024/12/31 23:59:59'],
    [dateToFileTime(new Date('2000-01-01T00:00:00Z')), '2000/1/1 0:0:0'],
  ])('compact form of %s is %s', (ticks, text) => {
    expect(formatDateTimeCompact(ticks)).toBe(text)
  })

  it.each([
    ['en-US', '3/5/2024, 9:07:03 AM'],
    ['zh-CN', '2024/3/5 09:07:03'],
  ])('formatDate in %s', (locale, text) => {
    expect(formatDate(133541032230000000, locale)).toBe(text)
  })

  it.each([undefined, 'en-US', 'zh-CN', 'de-DE'])('formatDate in %s is the text of toLocaleString, formatter reused or not', (locale) => {
    for (const ticks of [133541032230000000, dateToFileTime(new Date('1999-12-31T23:59:59Z')), 'not a number']) {
      expect(formatDate(ticks, locale)).toBe(fileTimeToDate(ticks).toLocaleString(locale))
    }
  })
})

describe('extensionOf', () => {
  it.each([
    ['archive.tar', 'tar'],
    ['archive.tar.gz', 'gz'],
    ['README', ''],
    ['name.', ''],
    ['.bashrc', 'bashrc'],
    ['Photo.JPG', 'jpg'],
    ['release.v2/notes', ''],
    ['/home/me/Report.Final.PDF', 'pdf'],
    ['', ''],
  ])('%j gives %j', (name, ext) => {
    expect(extensionOf(name)).toBe(ext)
  })
})
