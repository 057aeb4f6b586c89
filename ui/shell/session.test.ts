import { beforeEach, describe, expect, it } from 'vitest'
import {
  currentApiBaseUrl,
  defaultApiBaseUrl,
  initApiBaseUrl,
  loadSessionToken,
  readSessionToken,
  removeSessionToken,
  storageCredentialStore,
  storeSessionToken,
  updateApiBaseUrl,
  type CredentialStore,
} from './session'

beforeEach(() => {
  localStorage.clear()
  sessionStorage.clear()
})

describe('base URL', () => {
  it.each([
    ['https:', 'https://127.0.0.1:443'],
    ['http:', 'http://127.0.0.1:80'],
    ['quillmere:', 'http://127.0.0.1:80'],
  ])('defaults for a page served over %s to %s without storing it', (protocol, expected) => {
    expect(defaultApiBaseUrl(protocol)).toBe(expected)
    expect(initApiBaseUrl(localStorage, protocol)).toBe(expected)
    expect(localStorage.getItem('apiBaseUrl')).toBeNull()
  })

  it('takes the stored text unchanged, trailing slash included', () => {
    localStorage.setItem('apiBaseUrl', 'http://127.0.0.1:9000/')
    expect(initApiBaseUrl(localStorage, 'https:')).toBe('http://127.0.0.1:9000/')
  })

  it('updateApiBaseUrl stores and applies any text, unchecked', () => {
    updateApiBaseUrl('not a url')
    expect(localStorage.getItem('apiBaseUrl')).toBe('not a url')
    expect(currentApiBaseUrl()).toBe('not a url')
  })
})

function failingStore(): CredentialStore {
  const fail = async () => {
    throw new Error('no secret service')
  }
  return { get: fail, set: fail, delete: fail }
}

describe('session token', () => {
  it('moves a token left in the local store into the credential store', async () => {
    localStorage.setItem('access_token', 'legacy-token')
    const credentials = storageCredentialStore(sessionStorage)
    expect(await loadSessionToken(credentials, localStorage)).toBe('legacy-token')
    expect(localStorage.getItem('access_token')).toBeNull()
    expect(sessionStorage.getItem('access_token')).toBe('legacy-token')
    expect(readSessionToken()).toBe('legacy-token')
  })

  it('never leaves the token in the local store, even when the credential store fails', async () => {
    localStorage.setItem('access_token', 'legacy-token')
    await loadSessionToken(failingStore(), localStorage)
    expect(localStorage.getItem('access_token')).toBeNull()
  })

  it('loads from the credential store and behaves as signed out when it cannot be reached', async () => {
    sessionStorage.setItem('access_token', 'kept')
    expect(await loadSessionToken(storageCredentialStore(sessionStorage), localStorage)).toBe('kept')
    expect(await loadSessionToken(failingStore(), localStorage)).toBeNull()
    expect(readSessionToken()).toBeNull()
  })

  it('store and remove update memory and the credential store, never the local store', async () => {
    await loadSessionToken(storageCredentialStore(sessionStorage), localStorage)
    await storeSessionToken('t1')
    expect(readSessionToken()).toBe('t1')
    expect(sessionStorage.getItem('access_token')).toBe('t1')
    expect(localStorage.length).toBe(0)
    await removeSessionToken()
    expect(readSessionToken()).toBeNull()
    expect(sessionStorage.getItem('access_token')).toBeNull()
  })
})
