import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { stat } from 'node:fs/promises'
import { join } from 'node:path'
import type { Browser, BrowserContext, Download, Page, Request } from 'playwright-core'
import { connectBrowser, newAppPage, toasts, type PageProblems } from './support/browser'
import { startService, type RunningService } from './support/service'
import { buildHarness, openHarness, type Harness } from './previewHarness'
import en from '../shell/i18n/en'
import zh from '../shell/i18n/zh'

const ROWS = 2500
const TREE: Record<string, string> = {
  'rows/row tab\there.txt': 'tab file',
  'rows/row line\nbreak.txt': 'line break file',
}
for (let i = 0; i < ROWS; i++) TREE[`rows/row-${String(i).padStart(4, '0')}.txt`] = 'r'
// The files and the folder "rows" itself.
const TOTAL = ROWS + 3

let service: RunningService
let harness: Harness
let browser: Browser
let context: BrowserContext
let page: Page
let problems: PageProblems
let searchBodies: Array<{ start: number; end: number }>

beforeAll(async () => {
  ;[service, harness] = await Promise.all([startService({ tree: TREE }), buildHarness()])
  browser = await connectBrowser()
}, 180_000)
afterAll(async () => {
  await browser?.close()
  await harness?.close()
  await service?.stop()
})
beforeEach(async () => {
  context = await browser.newContext()
  ;({ page, problems } = await newAppPage(context))
  searchBodies = []
})
afterEach(async () => {
  expect(problems.pageErrors).toEqual([])
  expect(problems.consoleErrors).toEqual([])
  await context.close()
})

async function prepare(locale: string): Promise<void> {
  await openHarness(page, harness, service, locale)
  const total = await page.evaluate(
    () => (window as unknown as { __harness: { search(q: string, p: string): Promise<number> } }).__harness.search('row', ''),
  )
  expect(total).toBe(TOTAL)
  page.on('request', (request: Request) => {
    if (request.url().endsWith('/api/search') && request.method() === 'POST') {
      const body = JSON.parse(request.postData() ?? '{}')
      searchBodies.push({ start: body.start, end: body.end })
    }
  })
}

async function readDownload(download: Download): Promise<Buffer> {
  const stream = await download.createReadStream()
  const parts: Buffer[] = []
  for await (const part of stream) parts.push(part as Buffer)
  return Buffer.concat(parts)
}

/** The local time the way the file writes it: year/month/day hour:minute:second, no padding. */
function compact(date: Date): string {
  return `${date.getFullYear()}/${date.getMonth() + 1}/${date.getDate()} ${date.getHours()}:${date.getMinutes()}:${date.getSeconds()}`
}

const heads = (table: typeof en) =>
  [
    table.search.exportHeaderName,
    table.search.exportHeaderServer,
    table.search.exportHeaderExt,
    table.search.exportHeaderFullPath,
    table.search.exportHeaderSize,
    table.search.exportHeaderModified,
  ].join('\t')

describe('export of a whole result set', () => {
  it.each([
    ['en', en, 'Export', 'Export successful'],
    ['zh', zh, zh.search.export, zh.search.exportSuccess],
  ] as const)('in %s downloads every row in pages of 1000 with the exact content', async (locale, table, button, success) => {
    await prepare(locale)
    const downloading = page.waitForEvent('download')
    await page.getByRole('button', { name: button, exact: true }).click()
    const download = await downloading
    expect(download.suggestedFilename()).toMatch(/^search_results_\d+\.tsv$/)
    const bytes = await readDownload(download)
    await toasts(page).filter({ hasText: success }).waitFor()

    expect(searchBodies).toEqual([
      { start: 0, end: 999 },
      { start: 1000, end: 1999 },
      { start: 2000, end: TOTAL - 1 },
    ])
    expect([...bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf])
    const lines = bytes.subarray(3).toString('utf8').split('\n')
    expect(lines).toHaveLength(TOTAL + 1)
    expect(lines[0]).toBe(heads(table))
    expect(lines.every((line) => line.split('\t').length === 6)).toBe(true)

    for (const [path, content] of Object.entries(TREE).slice(0, 3)) {
      const full = join(service.root, path)
      const name = path.slice('rows/'.length)
      const expected = [
        name.replace(/[\t\n]/g, ' '),
        'local',
        'txt',
        full.replace(/[\t\n]/g, ' '),
        `${Buffer.byteLength(content)} B`,
        compact((await stat(full)).mtime),
      ].join('\t')
      expect(lines).toContain(expected)
    }
    expect(lines.filter((line) => line.startsWith(`rows\tlocal\t`))).toHaveLength(1)
    expect(await page.getByRole('button', { name: button, exact: true }).isVisible()).toBe(true)
  })

  it('cancelled during the second page writes no file and shows no notice', async () => {
    await prepare('en')
    let releaseSecond: () => void = () => {}
    const secondHeld = new Promise<void>((resolve) => {
      void page.route('**/api/search', async (route) => {
        const body = JSON.parse(route.request().postData() ?? '{}')
        if (body.start === 1000) {
          resolve()
          await new Promise<void>((release) => (releaseSecond = release))
        }
        await route.continue().catch(() => {})
      })
    })
    let downloads = 0
    page.on('download', () => downloads++)
    await page.getByRole('button', { name: 'Export', exact: true }).click()
    await secondHeld
    await page.locator('.export-control .el-progress').waitFor()
    await page.getByRole('button', { name: 'Cancel', exact: true }).click()
    releaseSecond()
    await page.getByRole('button', { name: 'Export', exact: true }).waitFor()
    // One more round trip through the page, so a file offered late would have been seen.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)))
    expect(downloads).toBe(0)
    expect(await toasts(page).count()).toBe(0)
    expect(searchBodies.map((b) => b.start)).toEqual([0, 1000])
  })
})
