import { afterEach, describe, expect, it, vi } from 'vitest'
import { HttpStatusError, ServiceClient, TimeoutError, fetchVersion, requestErrorText } from './serviceClient'

interface Sent {
  url: string
  init: RequestInit
}

function recordingClient(baseUrl: string, token: string | null, respond: () => Promise<Response> = async () => Response.json({ ver: '1.2.3' })) {
  const sent: Sent[] = []
  const fetchImpl = (async (url: string, init: RequestInit) => {
    sent.push({ url, init })
    return respond()
  }) as unknown as typeof fetch
  return { client: new ServiceClient(baseUrl, () => token, fetchImpl), sent }
}

afterEach(() => {
  vi.useRealTimers()
})

describe('request conventions', () => {
  it.each([
    ['/api/ver', 'GET', undefined, {}],
    ['/api/agreement', 'GET', undefined, {}],
    ['/api/login', 'POST', { username: 'u', password: ' p ' }, { 'Content-Type': 'application/json' }],
    ['/api/get_config', 'GET', undefined, { Authorization: 'tok' }],
    ['/api/search', 'POST', { query: 'a' }, { Authorization: 'tok', 'Content-Type': 'application/json' }],
    ['/api/content_status', 'POST', undefined, { Authorization: 'tok', 'Content-Type': 'application/json' }],
    ['/api/locate/?path=%2Fa', 'GET', undefined, { Authorization: 'tok' }],
  ] as const)('%s %s sends exactly its headers', async (path, method, body, headers) => {
    const { client, sent } = recordingClient('http://127.0.0.1:80', 'tok')
    await client.send(path, { method, body })
    expect(sent[0].url).toBe('http://127.0.0.1:80' + path)
    expect(sent[0].init.method).toBe(method)
    expect(sent[0].init.headers).toEqual(headers)
    expect(sent[0].init.body).toBe(body === undefined ? undefined : JSON.stringify(body))
  })

  it('names the server in x-proxy when asked', async () => {
    const { client, sent } = recordingClient('http://h.example:81', 'tok')
    await client.send('/api/openfile', { method: 'POST', body: { path: '/a' }, proxy: 'remote-1' })
    expect(sent[0].init.headers).toMatchObject({ 'x-proxy': 'remote-1', Authorization: 'tok' })
  })

  it('adds no slash: a base URL with a trailing slash gives a double slash', async () => {
    const { client, sent } = recordingClient('http://127.0.0.1:80/', null)
    await client.send('/api/ver')
    expect(sent[0].url).toBe('http://127.0.0.1:80//api/ver')
  })

  it('throws HttpStatusError for a status outside 2xx without reading the body', async () => {
    const body = new Response('not json', { status: 500 })
    const { client } = recordingClient('http://127.0.0.1:80', 'tok', async () => body)
    await expect(client.json('/api/search', { body: {} })).rejects.toEqual(new HttpStatusError(500, '/api/search'))
    expect(body.bodyUsed).toBe(false)
  })

  it('asks for the version with caching off and refuses an answer without ver', async () => {
    const { client, sent } = recordingClient('http://127.0.0.1:80', 'tok')
    expect(await fetchVersion(client, { noStore: true })).toBe('1.2.3')
    expect(sent[0].init.cache).toBe('no-store')
    const noVer = recordingClient('http://127.0.0.1:80', null, async () => Response.json({ version: 'x' }))
    await expect(fetchVersion(noVer.client)).rejects.toThrow('ver')
  })

  it('cancels a request that gets no response within its time limit', async () => {
    vi.useFakeTimers()
    const fetchImpl = ((_url: string, init: RequestInit) =>
      new Promise((_resolve, reject) => init.signal?.addEventListener('abort', () => reject(init.signal?.reason)))) as unknown as typeof fetch
    const client = new ServiceClient('http://127.0.0.1:80', () => null, fetchImpl)
    let settled = false
    const pending = client.send('/api/ver', { timeoutMs: 300 }).finally(() => (settled = true))
    const assertion = expect(pending).rejects.toBeInstanceOf(TimeoutError)
    await vi.advanceTimersByTimeAsync(299)
    expect(settled).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    await assertion
  })
})

describe('downloadUrl', () => {
  it.each([
    [{}, 'http://127.0.0.1:80/api/download/%2Fhome%2Fu%2Fa%20b%23c.txt?Authorization=ab+c/d='],
    [{ proxy: 'local' }, 'http://127.0.0.1:80/api/download/%2Fhome%2Fu%2Fa%20b%23c.txt?Authorization=ab+c/d=&x-proxy=local'],
    [
      { proxy: 'srv #2', cacheBust: 1700000000000 },
      'http://127.0.0.1:80/api/download/%2Fhome%2Fu%2Fa%20b%23c.txt?Authorization=ab+c/d=&x-proxy=srv%20%232&t=1700000000000',
    ],
  ])('builds %o', (options, expected) => {
    const client = new ServiceClient('http://127.0.0.1:80', () => 'ab+c/d=')
    expect(client.downloadUrl('/home/u/a b#c.txt', options)).toBe(expected)
  })

  it('percent-encodes a Windows path', () => {
    const client = new ServiceClient('http://127.0.0.1:80', () => 't')
    expect(client.downloadUrl('C:\\Users\\a b.txt')).toBe('http://127.0.0.1:80/api/download/C%3A%5CUsers%5Ca%20b.txt?Authorization=t')
  })
})

describe('requestErrorText', () => {
  it.each([
    ['a refused status', new HttpStatusError(401, '/api/search'), 'Search failed'],
    ['a network failure', new TypeError('Failed to fetch'), 'Failed to fetch'],
    ['a time-out', new TimeoutError(3000), 'no response within 3000 ms'],
    ['an error without text', new Error(''), 'Search failed'],
    ['something thrown that is not an error', 'oops', 'Search failed'],
  ])('for %s is %j', (_name, err, expected) => {
    expect(requestErrorText(err, 'Search failed')).toBe(expected)
  })
})

describe('request bodies', () => {
  it('writes tick counts exactly', async () => {
    const { client, sent } = recordingClient('http://127.0.0.1:80', 'tok')
    await client.send('/api/search', { body: { modified_left: 133541032230000001n, start: 0 } })
    expect(sent[0].init.body).toBe('{"modified_left":133541032230000001,"start":0}')
  })
})
