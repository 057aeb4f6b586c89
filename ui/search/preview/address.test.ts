import { describe, expect, it } from 'vitest'
import { ServiceClient } from '../../shell/serviceClient'
import { previewAddress, previewFetchHeaders } from './address'

const client = new ServiceClient('http://127.0.0.1:9', () => 'tok+en')

describe('previewAddress', () => {
  it.each([
    [
      { full_path: '/srv/a b/c#1.png', server_name: 'local' },
      'http://127.0.0.1:9/api/download/%2Fsrv%2Fa%20b%2Fc%231.png?Authorization=tok+en&t=1700000000000',
    ],
    [
      { full_path: 'C:\\docs\\r.pdf', server_name: 'office pc' },
      'http://127.0.0.1:9/api/download/C%3A%5Cdocs%5Cr.pdf?Authorization=tok+en&x-proxy=office%20pc&t=1700000000000',
    ],
    [{ full_path: '/a', server_name: '' }, ''],
    [{ full_path: '', server_name: 'local' }, ''],
    [{ server_name: 'local' }, ''],
  ])('%o → %s', (file, expected) => {
    expect(previewAddress(client, file, 1700000000000)).toBe(expected)
  })

  it('changes with the time, so each opening fetches afresh', () => {
    const file = { full_path: '/a.txt', server_name: 'local' }
    expect(previewAddress(client, file, 1)).not.toBe(previewAddress(client, file, 2))
  })
})

describe('previewFetchHeaders', () => {
  it.each([
    ['local', { Authorization: 'tok+en' }],
    ['nas', { Authorization: 'tok+en', 'x-proxy': 'nas' }],
  ])('server %s', (server, headers) => {
    expect(previewFetchHeaders(client, { full_path: '/a.txt', server_name: server })).toEqual(headers)
  })
})
