import { describe, expect, it } from 'vitest'
import { decodeLenientBase64, readPrefill } from './prefill'

const b64 = (value: unknown) => btoa(String.fromCharCode(...new TextEncoder().encode(JSON.stringify(value))))
const unpadded = (value: unknown) => b64(value).replace(/=+$/, '')

describe('readPrefill', () => {
  it.each([
    ['first readable name wins', `?notbase64=1&${encodeURIComponent(b64({ search_content: 'two' }))}=&${b64({ search_content: 'three' })}`, { search_content: 'two' }],
    ['missing padding is accepted', `?${unpadded({ search_content: 'ab' })}`, { search_content: 'ab' }],
    ['white space is skipped', `?${encodeURIComponent(b64({ path: '/x' }).replace(/(.{4})/g, '$1 \n'))}`, { path: '/x' }],
    ['size in bytes becomes megabytes', `?${b64({ size_left: 1048576, size_right: 0 })}`, { size_left: 1, size_right: 0 }],
    ['ticks become a date; 0 is none', `?${b64({ modified_left: 133541032230000000, modified_right: 0 })}`, { modified_left: new Date(Date.UTC(2024, 2, 5, 9, 7, 3)), modified_right: null }],
    ['keys outside the form and values of the wrong kind are left out', `?${b64({ search_content: 7, kind: 2, token: 'x', content_plugin: ['pinyin'] })}`, { kind: 2, content_plugin: ['pinyin'] }],
    ['a JSON value that is not an object does not read', `?${b64([1, 2])}&${b64({ mode: 'regex' })}`, { mode: 'regex' }],
  ])('%s', (_name, query, expected) => {
    expect(readPrefill(query)).toEqual(expected)
  })

  it('reads a name whose "+" the query decoding turned into a space', () => {
    // "??>" encodes to text holding "+" and "/"
    const text = b64({ search_content: '??>~~~' })
    expect(text).toContain('+')
    expect(readPrefill(`?${text}`)).toEqual({ search_content: '??>~~~' })
  })

  it.each(['', '?', '?a=1&b=2', '?%%%'])('gives null when no name reads: %j', (query) => {
    expect(readPrefill(query)).toBeNull()
  })
})

describe('decodeLenientBase64', () => {
  it.each([
    ['aGk', [104, 105]],
    ['aGk=', [104, 105]],
    [' a G k ', [104, 105]],
    ['a', null],
    ['a$bc', null],
  ])('%j', (text, bytes) => {
    const decoded = decodeLenientBase64(text)
    expect(decoded === null ? null : [...decoded]).toEqual(bytes)
  })
})
