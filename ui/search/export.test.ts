import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest'
import { createAppI18n } from '../shell/i18n'
import { EXPORT_MEDIA_TYPE, exportResults, isExportCancelled, type ExportPage, type ExportRow } from './export'

beforeAll(() => {
  vi.stubEnv('TZ', 'UTC')
})
afterAll(() => {
  vi.unstubAllEnvs()
})

// 2024-03-05 09:07:03 UTC in FILETIME ticks.
const MODIFIED = (Date.UTC(2024, 2, 5, 9, 7, 3) + 11644473600000) * 10000

function rowsOf(total: number): ExportRow[] {
  return Array.from({ length: total }, (_, i) => ({
    name: `f${i}.txt`,
    server_name: 'local',
    ext: 'txt',
    full_path: `/d/f${i}.txt`,
    size: 2048,
    modified: MODIFIED,
  }))
}

/** Runs an export over these rows and returns the requests made and the file written. */
async function runExport(rows: ExportRow[], extra: { headers?: string[]; total?: number } = {}) {
  const requests: Array<[number, number]> = []
  const saved: Array<{ file: Blob; name: string }> = []
  const progress: number[] = []
  await exportResults({
    total: extra.total ?? rows.length,
    headers: extra.headers,
    filename: 'out.tsv',
    fetchPage: async (start, end) => {
      requests.push([start, end])
      return { data: rows.slice(start, end + 1) }
    },
    onProgress: (done) => progress.push(done),
    save: (file, name) => saved.push({ file, name }),
  })
  expect(saved).toHaveLength(1)
  const bytes = new Uint8Array(await saved[0].file.arrayBuffer())
  return { requests, progress, saved: saved[0], bytes, text: new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes) }
}

describe('exportResults', () => {
  it('asks for 2500 rows in three pages, one line per row, BOM first, no final line feed', async () => {
    const { requests, progress, saved, bytes, text } = await runExport(rowsOf(2500))
    expect(requests).toEqual([
      [0, 999],
      [1000, 1999],
      [2000, 2499],
    ])
    expect(progress).toEqual([1000, 2000, 2500])
    expect(saved.name).toBe('out.tsv')
    expect(saved.file.type).toBe(EXPORT_MEDIA_TYPE)
    expect([...bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf])
    const lines = text.slice(1).split('\n')
    expect(lines).toHaveLength(2501)
    expect(lines[0]).toBe('Name\tServer\tExtension\tFull Path\tSize\tModified')
    expect(lines[2500]).toBe('f2499.txt\tlocal\ttxt\t/d/f2499.txt\t2.00 KB\t2024/3/5 9:7:3')
    expect(text.endsWith('\n')).toBe(false)
  })

  it.each<[string, ExportRow, string]>([
    ['tabs and line breaks', { name: 'a\tb\r\nc', server_name: 's\t1', ext: 'x\ny', full_path: '/p\r/a\tb' }, 'a b  c\ts 1\tx y\t/p /a b\t0 B\t'],
    ['a folder without size', { name: 'dir', server_name: 'local', full_path: '/dir', modified: MODIFIED }, 'dir\tlocal\t\t/dir\t0 B\t2024/3/5 9:7:3'],
    ['nothing at all', {}, '\t\t\t\t0 B\t'],
  ])('writes %s on one line', async (_what, row, line) => {
    const { text } = await runExport([row])
    expect(text.slice(1).split('\n')).toEqual(['Name\tServer\tExtension\tFull Path\tSize\tModified', line])
  })

  it('writes the catalogue heads of the language in use', async () => {
    const { t } = createAppI18n('zh').global
    const keys = ['Name', 'Server', 'Ext', 'FullPath', 'Size', 'Modified'].map((k) => t(`search.exportHeader${k}`))
    const { text } = await runExport(rowsOf(1), { headers: keys })
    expect(text.slice(1).split('\n')[0]).toBe(keys.join('\t'))
    expect(keys.every((k) => /[\u4e00-\u9fff]/.test(k))).toBe(true)
  })

  it('writes a short page as it is and still asks for every page of the starting total', async () => {
    const { requests, progress, text } = await runExport(rowsOf(1500), { total: 2500 })
    expect(requests).toHaveLength(3)
    expect(progress).toEqual([1000, 1500, 1500])
    expect(text.split('\n')).toHaveLength(1501)
  })

  it('refuses an empty set', async () => {
    await expect(exportResults({ total: 0, fetchPage: async () => ({}) })).rejects.toThrow('No data to export')
  })

  it('passes a failed page on, logged, without writing a file', async () => {
    const save = vi.fn()
    const log = vi.spyOn(console, 'error').mockImplementation(() => {})
    const failure = new Error('Export fetch failed')
    const run = exportResults({
      total: 2500,
      fetchPage: async (start) => (start === 0 ? { data: rowsOf(1000) } : Promise.reject(failure)),
      save,
    })
    await expect(run).rejects.toBe(failure)
    expect(log).toHaveBeenCalledWith('Failed to fetch page 1:', failure)
    expect(save).not.toHaveBeenCalled()
    log.mockRestore()
  })

  it.each([
    ['the request in flight is aborted', true],
    ['the answer arrives anyway', false],
  ])('cancelled during the second page (%s): no file, no log', async (_case, abortsRequest) => {
    const controller = new AbortController()
    const save = vi.fn()
    const log = vi.spyOn(console, 'error')
    const requests: number[] = []
    const run = exportResults({
      total: 2500,
      signal: controller.signal,
      save,
      fetchPage: (start) => {
        requests.push(start)
        if (start === 0) return Promise.resolve({ data: rowsOf(1000) })
        return new Promise<ExportPage>((resolve, reject) => {
          controller.signal.addEventListener('abort', () => {
            if (abortsRequest) reject(new DOMException('aborted', 'AbortError'))
            else resolve({ data: rowsOf(1000) })
          })
          queueMicrotask(() => controller.abort())
        })
      },
    })
    const err = await run.catch((e: unknown) => e)
    expect(isExportCancelled(err)).toBe(true)
    expect((err as Error).message).toBe('Export cancelled')
    expect(requests).toEqual([0, 1000])
    expect(save).not.toHaveBeenCalled()
    expect(log).not.toHaveBeenCalled()
    log.mockRestore()
  })
})
