import { statSync } from 'node:fs'
import { join } from 'node:path'
import { beforeEach, describe, expect, it } from 'vitest'
import type { BrowserContext, Page } from 'playwright-core'
import { appUrl, signIn, toasts, useAppFixture, type RunningService } from './support'
import { captureRequests, createRecorder, eventually, generatedTree, recorderConfig, type SentRequest } from './searchSupport'

const recorder = createRecorder()
const app = useAppFixture({ service: { tree: generatedTree(6), config: recorderConfig(recorder) } })
let page: Page
let context: BrowserContext
let service: RunningService
beforeEach(() => {
  ;({ page, context, service } = app)
})

const queryBox = () => page.getByRole('textbox', { name: 'Search Content' })
const row = (name: string) => page.locator('.results-table tbody tr.result-row').filter({ hasText: name })
const menu = () => page.getByRole('menu')
const menuItem = (label: string) => menu().getByRole('menuitem', { name: label, exact: true })
const menuLabels = () => menu().getByRole('menuitem').allInnerTexts()
const callsOf = (verb: string) => recorder.calls().filter((c) => c.args[0] === verb)

/** Signs in and searches for one file, waiting until its row shows. */
async function showRow(query: string, name: string, storage: Record<string, string> = {}): Promise<void> {
  await signIn(page, service, { loadIcons: 'false', ...storage })
  await queryBox().fill(query)
  await row(name).first().waitFor()
}

const FILE = 'report-004.txt'
const filePath = () => join(service.root, 'docs/part1', FILE)
const ODD = 'a b#1&2.md'
const oddPath = () => join(service.root, 'notes', ODD)

function only(sent: SentRequest[]): SentRequest {
  expect(sent).toHaveLength(1)
  return sent[0]
}

describe('actions reach the service', () => {
  it('a double click opens the file in its folder, naming its server', async () => {
    await showRow('report-004', FILE)
    const sent = captureRequests(page, '/api/openfile')
    const before = callsOf('open').length
    await row(FILE).dblclick()
    await toasts(page).filter({ hasText: /^Running$/ }).waitFor()
    const request = only(sent)
    expect(request.body).toEqual({ path: filePath(), work_folder: join(service.root, 'docs/part1'), admin: false })
    expect(request.headers['x-proxy']).toBe('local')
    expect(callsOf('open').slice(before)).toEqual([{ args: ['open', filePath()], cwd: join(service.root, 'docs/part1'), stdin: '' }])
  })

  it.each([
    ['Show in Folder', '/api/locate/', 'locate', 'Locate request sent', 'local', (p: string) => ['locate', p], ''],
    ['Copy', '/api/clipboard', 'clipboard', 'Copied: ', undefined, () => ['clipboard', 'copy'], 'copy'],
    ['Cut', '/api/clipboard', 'clipboard', 'Cut: ', undefined, () => ['clipboard', 'cut'], 'cut'],
    ['Open as Admin', '/api/openfile', 'admin', 'Running as admin', 'local', (p: string) => ['admin', recorder.program, 'open', p], ''],
  ])('the menu item %s sends its request', async (label, endpoint, verb, notice, proxy, args, clipboardVerb) => {
    await showRow('a b', ODD)
    const sent = captureRequests(page, endpoint)
    const before = callsOf(verb).length
    await row(ODD).click({ button: 'right' })
    await menuItem(label).click()
    await expect(menu().count()).resolves.toBe(0)
    await toasts(page).filter({ hasText: notice }).first().waitFor()
    const request = only(sent)
    expect(request.headers['x-proxy']).toBe(proxy)
    const [call] = await eventually(() => callsOf(verb).slice(before), (calls) => calls.length === 1, page)
    expect(call.args).toEqual(args(oddPath()))
    if (endpoint === '/api/locate/') expect(new URL(request.url).searchParams.get('path')).toBe(oddPath())
    if (endpoint === '/api/clipboard') {
      expect(request.body).toEqual({ files: [oddPath()], operation: clipboardVerb === 'copy' ? 1 : 2 })
      expect(call.stdin).toBe(`${clipboardVerb}\nfile://${encodeURI(oddPath()).replace(/#/g, '%23').replace(/&/g, '%26')}`)
      await toasts(page).filter({ hasText: `${notice}${oddPath()}` }).waitFor()
    }
    if (verb === 'admin') await toasts(page).filter({ hasText: /^Note: On macOS\/Linux/ }).waitFor()
  })

  it('Download opens the download address with the token and the server', async () => {
    await showRow('report-004', FILE)
    const opened = context.waitForEvent('request', (r) => r.url().includes('/api/download/'))
    await row(FILE).click({ button: 'right' })
    await menuItem('Download').click()
    const request = await opened
    const token = await page.evaluate(() => sessionStorage.getItem('access_token'))
    expect(request.url()).toBe(`${service.url}/api/download/${encodeURIComponent(filePath())}?Authorization=${token}&x-proxy=local`)
    // the window itself turns into a download; the address must serve the file's bytes
    const served = await fetch(request.url())
    expect([served.status, await served.text()]).toEqual([200, 'xxxxx'])
  })

  it('Copy Meta Data puts exactly five lines on the clipboard', async () => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: appUrl() })
    await showRow('report-004', FILE)
    await row(FILE).click({ button: 'right' })
    await menuItem('Copy Meta Data').click()
    await toasts(page).filter({ hasText: 'Meta Data copied to clipboard' }).waitFor()
    const m = statSync(filePath()).mtime
    const compact = `${m.getFullYear()}/${m.getMonth() + 1}/${m.getDate()} ${m.getHours()}:${m.getMinutes()}:${m.getSeconds()}`
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(
      [`Name: ${FILE}`, 'Server: local', `Full Path: ${filePath()}`, 'Size: 5 B', `Modified: ${compact}`].join('\n'),
    )
  })

  it('a row on a server the service does not know fails to open', async () => {
    await page.route('**/api/search', async (route) => {
      if (route.request().method() === 'OPTIONS') return route.fallback()
      const response = await route.fetch()
      const answer = await response.json()
      for (const entry of answer.data) entry.server_name = 'elsewhere'
      await route.fulfill({ response, json: answer })
    })
    await showRow('report-004', FILE)
    const sent = captureRequests(page, '/api/openfile')
    await row(FILE).dblclick()
    await toasts(page).filter({ hasText: /^Run failed$/ }).waitFor()
    expect(only(sent).headers['x-proxy']).toBe('elsewhere')
  })
})

describe('context menu', () => {
  it('offers the items of the row kind and closes on a click elsewhere', async () => {
    await showRow('part1', 'part1', { kindPref: '0' })
    await row('part1').first().click({ button: 'right' })
    expect(await menuLabels()).toEqual(['Open', 'Show in Folder', 'Search in current folder', 'Copy Meta Data', 'Copy', 'Cut'])
    await page.locator('.search-footer .total').click()
    await expect(menu().count()).resolves.toBe(0)

    await queryBox().fill('report-004')
    await row(FILE).click({ button: 'right' })
    expect(await menuLabels()).toEqual(['Open', 'Open as Admin', 'Show in Folder', 'Enter Parent Folder', 'Preview', 'Download', 'Copy Meta Data', 'Copy', 'Cut'])
    const sent = captureRequests(page, '/api/search')
    await menuItem('Enter Parent Folder').click()
    expect(await page.getByRole('textbox', { name: 'Path' }).inputValue()).toBe(join(service.root, 'docs/part1') + '/')
    await eventually(() => sent.at(-1)?.body as Record<string, unknown> | undefined, (b) => b?.path === join(service.root, 'docs/part1') + '/' && b?.search_content === 'report-004', page)
  })

  it('by keyboard: opens beside the selected row, moves with wrapping, runs with Enter, closes with Left', async () => {
    await showRow('report-004', FILE)
    await row(FILE).click()
    await page.keyboard.press('ArrowRight')
    await menu().waitFor()
    const rowBox = await row(FILE).boundingBox()
    const menuBox = await menu().boundingBox()
    expect(menuBox?.x).toBeCloseTo((rowBox?.x ?? 0) + (rowBox?.width ?? 0) - 200, 0)
    expect(menuBox?.y).toBeCloseTo((rowBox?.y ?? 0) + (rowBox?.height ?? 0) / 2, 0)
    const highlighted = () => menu().locator('.highlighted').innerText()
    expect(await highlighted()).toBe('Open')
    await page.keyboard.press('ArrowUp')
    expect(await highlighted()).toBe('Cut')
    await page.keyboard.press('ArrowDown')
    await page.keyboard.press('ArrowDown')
    await page.keyboard.press('ArrowDown')
    expect(await highlighted()).toBe('Show in Folder')
    await page.keyboard.press('ArrowLeft')
    await expect(menu().count()).resolves.toBe(0)

    await page.keyboard.press('ArrowRight')
    await page.keyboard.press('ArrowDown')
    await page.keyboard.press('ArrowDown')
    const before = callsOf('locate').length
    await page.keyboard.press('Enter')
    await toasts(page).filter({ hasText: 'Locate request sent' }).waitFor()
    expect(callsOf('locate').slice(before).map((c) => c.args)).toEqual([['locate', filePath()]])
    await expect(menu().count()).resolves.toBe(0)
  })
})
