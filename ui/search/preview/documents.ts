// Renderers of the office and PDF kinds. Each library is imported on first use, so none of them
// is part of the first screen's bundle. Every renderer reads the file from its address (the
// token and server ride in the query) and draws into the given element; a file it cannot show
// rejects, and the dialog shows its failure panel.
import type { PreviewKind } from './kind'
import { UNREADABLE_OFFICE_KEYS, detectionKey } from './kind'

export class UnreadableFormatError extends Error {
  constructor(key: string) {
    super(`no viewer reads .${key} files`)
    this.name = 'UnreadableFormatError'
  }
}

async function fetchBytes(address: string, signal: AbortSignal): Promise<ArrayBuffer> {
  const response = await fetch(address, { signal })
  if (!response.ok) throw new Error(`HTTP ${response.status}`)
  return response.arrayBuffer()
}

/** A table of plain cell texts; nothing in a cell is read as markup. */
function appendTable(target: HTMLElement, title: string | null, rows: readonly (readonly unknown[])[]): void {
  const section = document.createElement('section')
  section.className = 'sheet'
  if (title !== null) {
    const heading = document.createElement('h3')
    heading.textContent = title
    section.appendChild(heading)
  }
  const table = document.createElement('table')
  const width = rows.reduce((max, row) => Math.max(max, row.length), 0)
  for (const row of rows) {
    const tr = table.insertRow()
    for (let c = 0; c < width; c++) {
      const value = row[c]
      tr.insertCell().textContent =
        value === null || value === undefined ? '' : value instanceof Date ? value.toLocaleString() : String(value)
    }
  }
  section.appendChild(table)
  target.appendChild(section)
}

async function renderDocx(bytes: ArrayBuffer, target: HTMLElement): Promise<void> {
  const { renderAsync } = await import('docx-preview')
  await renderAsync(bytes, target, undefined, { inWrapper: true, ignoreLastRenderedPageBreak: true })
}

async function renderXlsx(bytes: ArrayBuffer, target: HTMLElement): Promise<void> {
  const { default: readXlsxFile } = await import('read-excel-file/browser')
  const sheets = await readXlsxFile(new Blob([bytes]))
  for (const sheet of sheets) appendTable(target, sheets.length > 1 ? sheet.sheet : null, sheet.data)
}

async function renderCsv(bytes: ArrayBuffer, target: HTMLElement): Promise<void> {
  const { default: Papa } = await import('papaparse')
  // Spreadsheet programs on Chinese systems save CSV in GB 18030 unless told otherwise.
  let text: string
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes)
  } catch {
    text = new TextDecoder('gb18030').decode(bytes)
  }
  const parsed = Papa.parse<string[]>(text, { skipEmptyLines: 'greedy' })
  appendTable(target, null, parsed.data)
}

async function renderPptx(bytes: ArrayBuffer, target: HTMLElement): Promise<() => void> {
  const { init } = await import('pptx-preview')
  const width = Math.max(320, Math.min(target.clientWidth || 960, 1280) - 16)
  const previewer = init(target, { width, height: Math.round((width * 9) / 16), mode: 'list' })
  await previewer.preview(bytes)
  return () => previewer.destroy()
}

async function renderPdf(bytes: ArrayBuffer, target: HTMLElement, signal: AbortSignal): Promise<() => void> {
  const [pdfjs, worker] = await Promise.all([import('pdfjs-dist'), import('pdfjs-dist/build/pdf.worker.min.mjs?worker&url')])
  pdfjs.GlobalWorkerOptions.workerSrc = worker.default
  // Fonts are drawn from their outlines, never by compiling code taken from the file.
  const task = pdfjs.getDocument({ data: new Uint8Array(bytes), isEvalSupported: false })
  const doc = await task.promise
  const width = Math.max(320, (target.clientWidth || 960) - 16)
  for (let n = 1; n <= doc.numPages && !signal.aborted; n++) {
    const page = await doc.getPage(n)
    const base = page.getViewport({ scale: 1 })
    const viewport = page.getViewport({ scale: Math.min(2, width / base.width) })
    const canvas = document.createElement('canvas')
    canvas.className = 'pdf-page'
    canvas.width = Math.floor(viewport.width)
    canvas.height = Math.floor(viewport.height)
    canvas.setAttribute('aria-label', `Page ${n}`)
    target.appendChild(canvas)
    await page.render({ canvas, viewport }).promise
  }
  return () => void task.destroy()
}

/**
 * Draws the file at `address` into `target`. Resolves to a clean-up routine (or nothing);
 * rejects when the file cannot be shown.
 */
export async function renderDocument(
  kind: PreviewKind,
  name: string,
  address: string,
  target: HTMLElement,
  signal: AbortSignal,
): Promise<(() => void) | void> {
  const key = detectionKey(name)
  if (UNREADABLE_OFFICE_KEYS.has(key)) throw new UnreadableFormatError(key)
  const bytes = await fetchBytes(address, signal)
  if (signal.aborted) return
  switch (kind) {
    case 'office-docx':
      return renderDocx(bytes, target)
    case 'office-excel':
      return key === 'csv' ? renderCsv(bytes, target) : renderXlsx(bytes, target)
    case 'office-pptx':
      return renderPptx(bytes, target)
    case 'office-pdf':
      return renderPdf(bytes, target, signal)
    default:
      throw new Error(`not a document kind: ${kind}`)
  }
}
