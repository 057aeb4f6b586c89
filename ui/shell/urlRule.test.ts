import { describe, expect, it } from 'vitest'
import { isValidUrl, MAX_URL_LENGTH } from './urlRule'

describe('isValidUrl', () => {
  it.each([
    'http://localhost',
    'http://localhost:80',
    'HTTP://LOCALHOST:8080/',
    'https://127.0.0.1:443',
    'http://127.0.0.1:65535',
    'http://127.0.0.1:99999',
    '//127.0.0.1:80',
    'ftp://example.com',
    'http://quillmere.example.org:8443/api?x=1#top',
    'http://[::1]:80',
    'http://[2001:db8::7]',
    'http://[::ffff:192.168.0.1]:8080',
    'http://search.local.lan',
    'http://localhost:80/',
  ])('accepts %s', (text) => {
    expect(isValidUrl(text)).toBe(true)
  })

  it.each([
    ['empty', ''],
    ['one-digit port', 'http://127.0.0.1:8'],
    ['six-digit port', 'http://127.0.0.1:123456'],
    ['bare one-label host', 'http://quillmere:80'],
    ['no scheme separator', '127.0.0.1:80'],
    ['scheme with digits', 'h2p://127.0.0.1:80'],
    ['last label with one letter', 'http://example.c'],
    ['last label with digits', 'http://example.c0m'],
    ['octet above 255', 'http://256.1.1.1:80'],
    ['white space in path', 'http://localhost:80/a b'],
    ['white space around', ' http://localhost:80'],
    ['unbracketed IPv6', 'http://::1:80'],
    ['port without digits', 'http://localhost:'],
    ['text', 'not a url'],
  ])('refuses %s', (_name, text) => {
    expect(isValidUrl(text)).toBe(false)
  })

  it('refuses a text longer than the limit and accepts one at it', () => {
    const base = 'http://localhost/'
    expect(isValidUrl(base + 'a'.repeat(MAX_URL_LENGTH - base.length))).toBe(true)
    expect(isValidUrl(base + 'a'.repeat(MAX_URL_LENGTH - base.length + 1))).toBe(false)
  })
})
