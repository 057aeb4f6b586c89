/**
 * Export of a whole result set as a tab-separated file: the set is fetched again in pages, one
 * after another, and offered as one download at the end.
 *
 *   await exportResults({ fetchPage: (start, end) => …, total, headers, onProgress, signal })
 *
 * Cancelling through `signal` stops the request in flight and between pages; the promise then
 * rejects with ExportCancelledError and no file is offered.
 */
import { formatDateTimeCompact, formatSize, type FileTimeTicks } from './format'
import type { ServiceClient } from '../shell/serviceClient'
import type { SearchCondition } from './condition'
import { toJsonText } from './condition'

export interface ExportRow {
  name?: string
  server_name?: string
  ext?: string
  full_path?: string
  size?: number
  modified?: FileTimeTicks
}

export interface ExportPage {
  data?: ExportRow[]
}

export interface ExportOptions {
  /** Rows start..end (inclusive) of the result set. */
  fetchPage: (start: number, end: number) => Promise<ExportPage>
  total: number
  pageSize?: number
  filename?: string
  /** Six heads: name, server, extension, full path, size, modified. */
  headers?: readonly string[]
  onProgress?: (done: number, total: number) => void
  signal?: AbortSignal
  /** Where the finished file goes; by default it is offered as a download. */
  save?: (file: Blob, filename: string) => void
}

export const EXPORT_PAGE_SIZE = 1000
export const DEFAULT_EXPORT_HEADERS: readonly string[] = ['Name', 'Server', 'Extension', 'Full Path', 'Size', 'Modified']
export const EXPORT_MEDIA_TYPE = 'text/tab-separated-values;charset=utf-8'

export class ExportCancelledError extends Error {
  constructor() {
    super('Export cancelled')
    this.name = 'ExportCancelledError'
  }
}

export function isExportCancelled(err: unknown): boolean {
  return err instanceof ExportCancelledError
}

/** Tabs, carriage returns and line feeds inside a value become one space each. */
function cell(value: unknown): string {
  return value === undefined || value === null ? '' : String(value).replace(/[\t\r\n]/g, ' ')
}

export function exportLine(row: ExportRow): string {
  return [
    cell(row.name),
    cell(row.server_name),
    cell(row.ext),
    cell(row.full_path),
    formatSize(row.size ?? 0),
    row.modified === undefined || row.modified === null ? '' : formatDateTimeCompact(row.modified),
  ].join('\t')
}

/** Offers an in-memory file as a download and releases its address right after. */
export function offerDownload(file: Blob, filename: string): void {
  const url = URL.createObjectURL(file)
  try {
    const link = document.createElement('a')
    link.href = url
    link.download = filename
    link.style.display = 'none'
    document.body.appendChild(link)
    link.click()
    link.remove()
  } finally {
    URL.revokeObjectURL(url)
  }
}

export async function exportResults(options: ExportOptions): Promise<void> {
  const { fetchPage, total, signal } = options
  if (total <= 0) throw new Error('No data to export')
  const pageSize = options.pageSize ?? EXPORT_PAGE_SIZE
  const filename = options.filename ?? `search_results_${Date.now()}.tsv`
  const lines = [(options.headers ?? DEFAULT_EXPORT_HEADERS).map(cell).join('\t')]
  let done = 0
  const pages = Math.ceil(total / pageSize)
  for (let i = 0; i < pages; i++) {
    if (signal?.aborted) throw new ExportCancelledError()
    const start = i * pageSize
    const end = Math.min(start + pageSize - 1, total - 1)
    let page: ExportPage
    try {
      page = await fetchPage(start, end)
    } catch (err) {
      if (signal?.aborted) throw new ExportCancelledError()
      console.error(`Failed to fetch page ${i}:`, err)
      throw err
    }
    // An answer that arrived just as the user cancelled is not written either.
    if (signal?.aborted) throw new ExportCancelledError()
    const rows = Array.isArray(page?.data) ? page.data : []
    for (const row of rows) lines.push(exportLine(row))
    done += rows.length
    options.onProgress?.(done, total)
  }
  const file = new Blob(['\uFEFF' + lines.join('\n')], { type: EXPORT_MEDIA_TYPE })
  ;(options.save ?? offerDownload)(file, filename)
}

/**
 * The page fetcher of a name-search view: the condition as it stands when each page is
 * fetched, with that page's rows, bound to the export's cancellation.
 */
export function searchPageFetcher(
  client: ServiceClient,
  currentCondition: () => SearchCondition,
  signal: AbortSignal,
): (start: number, end: number) => Promise<ExportPage> {
  return async (start, end) => {
    const condition = { ...currentCondition(), start, end }
    const response = await fetch(client.url('/api/search'), {
      method: 'POST',
      headers: client.headers('/api/search', { body: condition }),
      body: toJsonText(condition),
      signal,
    })
    if (!response.ok) throw new Error('Export fetch failed')
    return (await response.json()) as ExportPage
  }
}
