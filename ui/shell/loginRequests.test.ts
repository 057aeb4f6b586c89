import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { agreementKey, isAgreementAccepted, markAgreementAccepted, requestAgreement, requestLogin, requestVersion } from './loginRequests'

let answer: () => Response
const sent: Array<{ url: string; init: RequestInit }> = []

beforeEach(() => {
  sent.length = 0
  localStorage.clear()
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    sent.push({ url, init })
    return answer()
  })
})
afterEach(() => {
  vi.unstubAllGlobals()
})

describe('agreement', () => {
  it('is keyed by the exact base URL text', () => {
    markAgreementAccepted('http://127.0.0.1:80')
    expect(localStorage.getItem(agreementKey('http://127.0.0.1:80'))).toBe('true')
    expect(isAgreementAccepted('http://127.0.0.1:80')).toBe(true)
    expect(isAgreementAccepted('HTTP://127.0.0.1:80')).toBe(false)
    expect(isAgreementAccepted('http://127.0.0.1:80/')).toBe(false)
  })

  it.each([
    ['the agreement text', () => Response.json({ agreement: '<b>x</b>' }), { kind: 'content', html: '<b>x</b>' }],
    ['an answer without the field', () => Response.json({}), { kind: 'content', html: '' }],
    ['a field that is not text', () => Response.json({ agreement: 5 }), { kind: 'content', html: '' }],
    ['an error status', () => new Response('oops', { status: 500 }), { kind: 'refused' }],
  ])('reads %s', async (_name, respond, expected) => {
    answer = respond
    expect(await requestAgreement('http://127.0.0.1:80')).toEqual(expected)
    expect(sent[0].url).toBe('http://127.0.0.1:80/api/agreement')
    expect(sent[0].init.headers).toEqual({})
  })
})

describe('sign-in request', () => {
  it('posts the texts exactly as typed, without Authorization', async () => {
    answer = () => Response.json({ access_token: 'tok', other: 1 })
    expect(await requestLogin('http://h.example:81', ' u ', '  p w  ')).toEqual({ kind: 'token', token: 'tok' })
    expect(sent[0].url).toBe('http://h.example:81/api/login')
    expect(sent[0].init.method).toBe('POST')
    expect(sent[0].init.headers).toEqual({ 'Content-Type': 'application/json' })
    expect(JSON.parse(sent[0].init.body as string)).toEqual({ username: ' u ', password: '  p w  ' })
  })

  it('reports a refused sign-in with its status', async () => {
    answer = () => Response.json({ error: 'bad' }, { status: 401 })
    expect(await requestLogin('http://127.0.0.1:80', 'u', 'p')).toEqual({ kind: 'refused', status: 401 })
  })

  it('never treats a success answer without a token as signed in', async () => {
    answer = () => Response.json({})
    await expect(requestLogin('http://127.0.0.1:80', 'u', 'p')).rejects.toThrow('access_token')
  })
})

describe('version request', () => {
  it.each([
    ['a version', () => Response.json({ ver: '3.1' }), '3.1'],
    ['an error status', () => new Response('', { status: 503 }), null],
    ['JSON without ver', () => Response.json({ version: '3.1' }), null],
  ])('stores the version only for %s', async (_name, respond, stored) => {
    answer = respond
    vi.spyOn(console, 'error').mockImplementation(() => {})
    await requestVersion('http://127.0.0.1:80')
    expect(localStorage.getItem('ver')).toBe(stored)
  })
})
