import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { writeFile } from 'node:fs/promises'
import { join } from 'node:path'
import type { Browser, BrowserContext, Page } from 'playwright-core'
import { connectBrowser, newAppPage, type PageProblems } from './support/browser'
import { startService, type RunningService } from './support/service'
import { buildHarness, openHarness, type Harness } from './previewHarness'
import { docx, pdf, png, pptx, webm, xlsx } from './previewFixtures'

const CLIP = webm(60)

const FIXTURES: Record<string, string | Buffer> = {
  'photo.PNG': png(40, 30, [200, 30, 30]),
  'manual.pdf': pdf('Quillmere PDF fixture'),
  'letter.docx': docx('Quillmere DOCX fixture'),
  'table.xlsx': xlsx('Quillmere XLSX fixture', 42),
  'slides.pptx': pptx('Quillmere PPTX fixture'),
  'list.csv': 'name,count\nalpha,1\nbeta,2\n',
  // "名称,数量" then "甲,3" in GB 18030, as Chinese spreadsheet programs save CSV.
  'gbk.csv': Buffer.from([0xc3, 0xfb, 0xb3, 0xc6, 0x2c, 0xca, 0xfd, 0xc1, 0xbf, 0x0a, 0xbc, 0xd7, 0x2c, 0x33, 0x0a]),
  'notes.md': '# Quillmere Markdown fixture\n\n**bold** <img src="x" onerror="window.__ran=\'md-onerror\'">\n\n<script>window.__ran="md-script"</script>\n',
  'page.html':
    '<h1>Quillmere HTML fixture</h1><script>window.__ran="html-script"</script>' +
    '<img src="x" onerror="window.__ran=\'html-onerror\'"><a href="javascript:window.__ran=\'href\'">link</a>',
  'main.ts': 'const html = "<b id=\\"injected\\">bold</b>";\nexport default html\n',
  'LICENSE': 'Plain <i id="not-markup">licence</i> text\n',
  'legacy.doc': 'old binary word-processor file',
  'archive.tar.gz': 'not really compressed',
  ...(CLIP ? { 'clip.webm': CLIP } : {}),
}

let service: RunningService
let harness: Harness
let browser: Browser
let context: BrowserContext
let page: Page
let problems: PageProblems
let downloadRequests: string[]

beforeAll(async () => {
  ;[service, harness] = await Promise.all([startService({ tree: { 'readme.txt': 'x' } }), buildHarness()])
  for (const [name, content] of Object.entries(FIXTURES)) await writeFile(join(service.root, name), content)
  browser = await connectBrowser()
}, 180_000)
afterAll(async () => {
  await browser?.close()
  await harness?.close()
  await service?.stop()
})
beforeEach(async () => {
  context = await browser.newContext({ viewport: { width: 1280, height: 900 } })
  ;({ page, problems } = await newAppPage(context))
  downloadRequests = []
  page.on('request', (request) => {
    if (request.url().includes('/api/download/')) downloadRequests.push(request.url())
  })
  await openHarness(page, harness, service)
})
afterEach(async (ctx) => {
  if (ctx.task.result?.state === 'fail') console.log(problems.console.join('\n'))
  expect(problems.pageErrors).toEqual([])
  expect(problems.consoleErrors).toEqual([])
  expect(await page.evaluate(() => (window as unknown as { __ran?: string }).__ran ?? null)).toBeNull()
  await context.close()
})

function open(name: string, server = 'local') {
  return page.evaluate(
    ([file, root, srv]) =>
      (window as unknown as { __harness: { open(f: object): void } }).__harness.open({
        name: file,
        full_path: `${root}/${file}`,
        server_name: srv,
      }),
    [name, service.root, server],
  )
}

const dialog = () => page.locator('.file-preview')
const body = () => dialog().locator('.preview-body')

describe('preview viewers', () => {
  it.each([
    ['manual.pdf', 'office-pdf', async () => {
      const canvas = body().locator('canvas.pdf-page').first()
      await canvas.waitFor()
      // Some pixel of the page is not white: the text was drawn.
      const inked = await canvas.evaluate((el: HTMLCanvasElement) => {
        const data = el.getContext('2d')!.getImageData(0, 0, el.width, el.height).data
        for (let i = 0; i < data.length; i += 4) if (data[i] < 128) return true
        return false
      })
      expect(inked).toBe(true)
    }],
    ['letter.docx', 'office-docx', () => body().getByText('Quillmere DOCX fixture').waitFor()],
    ['table.xlsx', 'office-excel', async () => {
      await body().getByRole('cell', { name: 'Quillmere XLSX fixture' }).waitFor()
      await body().getByRole('cell', { name: '42' }).waitFor()
    }],
    ['list.csv', 'office-excel', () => body().getByRole('cell', { name: 'beta' }).waitFor()],
    ['gbk.csv', 'office-excel', async () => {
      await body().getByRole('cell', { name: '名称' }).waitFor()
      await body().getByRole('cell', { name: '甲' }).waitFor()
    }],
    ['slides.pptx', 'office-pptx', () => body().getByText('Quillmere PPTX fixture').waitFor()],
    ['notes.md', 'markdown', async () => {
      await body().getByRole('heading', { name: 'Quillmere Markdown fixture' }).waitFor()
      expect(await body().locator('strong').textContent()).toBe('bold')
      expect(await body().locator('[onerror], script').count()).toBe(0)
    }],
    ['page.html', 'html', async () => {
      await body().getByRole('heading', { name: 'Quillmere HTML fixture' }).waitFor()
      expect(await body().locator('[onerror], script, a[href^="javascript:"]').count()).toBe(0)
    }],
    ['main.ts', 'code', async () => {
      await body().locator('pre.shiki').waitFor()
      expect(await body().locator('pre.shiki').textContent()).toContain('"<b id=\\"injected\\">bold</b>"')
      expect(await page.locator('#injected').count()).toBe(0)
    }],
    ['LICENSE', 'text', async () => {
      await body().locator('pre.preview-text').waitFor()
      expect(await body().locator('pre.preview-text').textContent()).toBe('Plain <i id="not-markup">licence</i> text\n')
      expect(await page.locator('#not-markup').count()).toBe(0)
    }],
  ])('%s shows in the %s viewer', async (name, kind, check) => {
    await open(name)
    await dialog().getByText(`Preview: ${name}`).waitFor()
    expect(await body().getAttribute('data-kind')).toBe(kind)
    await check()
    expect(await dialog().getByText('Preview failed').count()).toBe(0)
    // Let anything the file might have smuggled in run before afterEach looks.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 200)))
  })

  it('fits an image and enlarges it on a click; the address carries token and time but no x-proxy', async () => {
    await open('photo.PNG')
    const image = body().locator('.preview-image img')
    await expect.poll(() => image.evaluate((el: HTMLImageElement) => el.naturalWidth)).toBe(40)
    const src = new URL((await image.getAttribute('src'))!)
    expect(src.pathname).toBe('/api/download/' + encodeURIComponent(`${service.root}/photo.PNG`).replace(/%2F/g, '%2F'))
    expect(src.searchParams.get('Authorization')).toBeTruthy()
    expect(Number(src.searchParams.get('t'))).toBeGreaterThan(0)
    expect(src.searchParams.has('x-proxy')).toBe(false)
    await image.click()
    await page.locator('.el-image-viewer__wrapper').waitFor()
  })

  it('asks afresh each time the same file opens', async () => {
    await open('LICENSE')
    await body().locator('pre.preview-text').waitFor()
    await dialog().getByRole('button', { name: 'Close' }).first().click()
    await open('LICENSE')
    await body().locator('pre.preview-text').waitFor()
    const fetched = downloadRequests.filter((url) => url.includes('LICENSE'))
    expect(fetched).toHaveLength(2)
    expect(new Set(fetched).size).toBe(2)
  })

  it('colours code again when the theme changes', async () => {
    await open('main.ts')
    await body().locator('pre.shiki.github-light').waitFor()
    await page.evaluate(() => document.documentElement.classList.add('dark'))
    await body().locator('pre.shiki.github-dark').waitFor()
  })

  it.each([
    ['legacy.doc', '.preview-error', 'Preview failed'],
    ['archive.tar.gz', '.preview-unsupported', 'Unsupported file format'],
  ])('%s ends in its panel titled "%s" with a download button, fetching nothing', async (name, panel, title) => {
    await open(name)
    await dialog().locator(panel).locator('.el-result__title').getByText(title, { exact: true }).waitFor()
    await dialog().getByRole('button', { name: 'Download File' }).click()
    const downloads = await page.evaluate(() =>
      (window as unknown as { __harness: { downloads(): Array<{ name: string }> } }).__harness.downloads(),
    )
    expect(downloads.map((d) => d.name)).toEqual([name])
    expect(downloadRequests).toEqual([])
  })

  it('a status failure shows "HTTP 404" in the panel and a notice', async () => {
    await open('missing.txt')
    await dialog().locator('.preview-error').getByText('HTTP 404').waitFor()
    await page.locator('.el-message').getByText('HTTP 404').waitFor()
  })
})

describe.skipIf(CLIP === null)('media player', () => {
  it('plays the WebM and seeks with the keys: Ctrl+Right/Left 30 s, Right/Left 5 s, never past the ends', async () => {
    await open('clip.webm')
    const video = body().locator('video')
    await expect.poll(() => video.evaluate((el: HTMLVideoElement) => Math.round(el.duration))).toBe(60)
    await body().getByText('/ 1:00').waitFor()
    await video.evaluate((el: HTMLVideoElement) => el.pause())
    const at = () => video.evaluate((el: HTMLVideoElement) => Math.round(el.currentTime))
    const seekTo = (s: number) => video.evaluate((el: HTMLVideoElement, t: number) => (el.currentTime = t), s)
    const steps: Array<[from: number, key: string, to: number]> = [
      [0, 'Control+ArrowRight', 30],
      [30, 'Control+ArrowLeft', 0],
      [50, 'Control+ArrowRight', 60],
      [3, 'ArrowLeft', 0],
      [10, 'ArrowRight', 15],
    ]
    for (const [from, key, to] of steps) {
      await seekTo(from)
      await expect.poll(at).toBe(from)
      await page.keyboard.press(key)
      await expect.poll(at, { message: `${key} from ${from}` }).toBe(to)
    }
  })
})
