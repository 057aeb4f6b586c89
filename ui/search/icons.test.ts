import { describe, expect, it } from 'vitest'
import { ServiceClient } from '../shell/serviceClient'
import { IconRegistry, applyIcons, iconBatches } from './icons'
import type { FileEntry } from './searchModel'

interface Sent {
  url: string
  headers: Record<string, string>
  body: { paths: string[]; size: number }
}

const PNG = btoa('png bytes')

/** A client whose service answers from a table keyed by x-proxy; every request recorded. */
function serviceAnswering(answers: Record<string, Response | (() => Response)>) {
  const sent: Sent[] = []
  const fetchImpl = (async (url: string, init: RequestInit) => {
    const headers = init.headers as Record<string, string>
    sent.push({ url, headers, body: JSON.parse(init.body as string) })
    const answer = answers[headers['x-proxy']]
    return typeof answer === 'function' ? answer() : answer
  }) as unknown as typeof fetch
  return { client: new ServiceClient('http://svc', () => 'tok', fetchImpl), sent }
}

function countingRegistry() {
  let next = 0
  const revoked: string[] = []
  const registry = new IconRegistry(
    () => `blob:icon-${next++}`,
    (url) => revoked.push(url),
  )
  return { registry, revoked }
}

const row = (server_name: string, full_path: string): FileEntry => ({
  name: full_path.split('/').pop() ?? '',
  server_name,
  full_path,
  size: 1,
  modified: 0,
  folder: false,
})

describe('icon batches', () => {
  it('groups paths by server, duplicates removed, first occurrence first', () => {
    const rows = [row('local', '/b'), row('nas', '/a'), row('local', '/a'), row('local', '/b')]
    expect([...iconBatches(rows)]).toEqual([
      ['local', ['/b', '/a']],
      ['nas', ['/a']],
    ])
  })

  it('sends one request per server with its own x-proxy and applies icons by position', async () => {
    const { client, sent } = serviceAnswering({
      local: Response.json({ icons: [{ status: 'success', data: PNG }, { status: 'no_icon' }, { status: 'success', format: 'svg+xml', data: PNG }] }),
      nas: Response.json({ icons: [{ status: 'success', data: PNG }] }),
    })
    const { registry } = countingRegistry()
    const rows = [row('local', '/1'), row('local', '/2'), row('nas', '/4'), row('local', '/3')]
    await applyIcons(client, rows, true, registry)
    expect(sent.map((s) => [s.url, s.headers['x-proxy'], s.headers.Authorization, s.headers['Content-Type'], s.body])).toEqual([
      ['http://svc/api/icons_vec', 'local', 'tok', 'application/json', { paths: ['/1', '/2', '/3'], size: 32 }],
      ['http://svc/api/icons_vec', 'nas', 'tok', 'application/json', { paths: ['/4'], size: 32 }],
    ])
    // the same image (data and format) from either server shares one address
    expect(rows.map((r) => r.icon)).toEqual(['blob:icon-0', null, 'blob:icon-0', 'blob:icon-1'])
  })

  it.each([
    ['status 500', () => new Response('', { status: 500 })],
    ['a body that is not JSON', () => new Response('<html>', { status: 200 })],
    ['undecodable data', () => Response.json({ icons: [{ status: 'success', data: '%%%' }] })],
  ])('a failed batch (%s) leaves only its own rows without icons', async (_name, failing) => {
    const { client } = serviceAnswering({ local: failing, nas: Response.json({ icons: [{ status: 'success', data: PNG }] }) })
    const { registry } = countingRegistry()
    const rows = [row('local', '/1'), row('nas', '/2')]
    await applyIcons(client, rows, true, registry)
    expect(rows.map((r) => r.icon)).toEqual([null, 'blob:icon-0'])
  })

  it('with icons off sets every icon to null and asks nothing', async () => {
    const { client, sent } = serviceAnswering({})
    const rows = [{ ...row('local', '/1'), icon: 'blob:old' }]
    await applyIcons(client, rows, false, countingRegistry().registry)
    expect(rows[0].icon).toBeNull()
    expect(sent).toEqual([])
  })
})

describe('IconRegistry', () => {
  it('makes one address per distinct image across pages and releases each once', async () => {
    const OTHER = btoa('other png')
    const { client } = serviceAnswering({ local: () => Response.json({ icons: [{ status: 'success', data: PNG }, { status: 'success', data: OTHER }] }) })
    const { registry, revoked } = countingRegistry()
    const first = [row('local', '/1'), row('local', '/2')]
    const second = [row('local', '/3'), row('local', '/4')]
    await applyIcons(client, first, true, registry)
    await applyIcons(client, second, true, registry)
    expect([...first, ...second].map((r) => r.icon)).toEqual(['blob:icon-0', 'blob:icon-1', 'blob:icon-0', 'blob:icon-1'])
    expect(registry.size).toBe(2)
    registry.releaseAll()
    registry.releaseAll()
    expect(revoked).toEqual(['blob:icon-0', 'blob:icon-1'])
    expect(registry.size).toBe(0)
    // after the release an image gets a new address
    await applyIcons(client, first, true, registry)
    expect(first.map((r) => r.icon)).toEqual(['blob:icon-2', 'blob:icon-3'])
  })
})
