import { beforeEach, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { appUrl, signIn, toasts, useAppFixture, type RunningService } from './support'
import { captureRequests, eventually, generatedTree, type SentRequest } from './searchSupport'

const REPORTS = 25
// A name too long for its column: its cell shows the whole name in a tooltip.
const LONG_NAME = `${'a-rather-long-file-name-'.repeat(4)}end.txt`
const app = useAppFixture({ service: { tree: { ...generatedTree(REPORTS), [`notes/${LONG_NAME}`]: 'x' } } })
let page: Page
let service: RunningService
beforeEach(() => {
  ;({ page, service } = app)
})

const queryBox = () => page.getByRole('textbox', { name: 'Search Content' })
const bodyRows = () => page.locator('.results-table tbody tr.result-row')
const totalText = () => page.locator('.search-footer .total')
const searchBodies = (sent: SentRequest[]) => sent.map((r) => r.body as Record<string, unknown>)
const lastBody = (sent: SentRequest[]) => searchBodies(sent).at(-1) ?? {}

async function waitForTotal(total: number): Promise<void> {
  await totalText().filter({ hasText: new RegExp(`^Total: ${total}$`) }).waitFor()
}

/** The total is shown before the rows (their icons come first). */
async function waitForRows(count: number): Promise<void> {
  await eventually(() => bodyRows().count(), (n) => n === count, page)
}

/** Opens a select by its accessible name and picks a choice. */
async function choose(label: string, choice: string): Promise<void> {
  const select = page.getByRole('combobox', { name: label, exact: true })
  // the advanced panel may still be unfolding: click until the list is open
  await eventually(
    async () => {
      if ((await select.getAttribute('aria-expanded')) !== 'true') await select.click({ force: true })
      return select.getAttribute('aria-expanded')
    },
    (expanded) => expanded === 'true',
    page,
  )
  await page.locator('.el-select-dropdown__item:visible').filter({ hasText: new RegExp(`^${choice}$`) }).click()
}

describe('searching', () => {
  it('typing shows the rows and the total; every keystroke searches without delay', async () => {
    await signIn(page, service)
    const sent = captureRequests(page, '/api/search')
    expect(await queryBox().evaluate((el) => el === document.activeElement)).toBe(true)
    await queryBox().pressSequentially('report-00')
    await waitForTotal(10)
    await waitForRows(10)
    await expect(bodyRows().first().innerText()).resolves.toMatch(/report-00\d\.txt/)
    expect(lastBody(sent)).toMatchObject({ search_content: 'report-00', start: 0, end: 9, sort_by: 'modified', sort_asc: false })
    expect(sent.at(-1)?.headers['content-type']).toBe('application/json')
    expect(sent.at(-1)?.headers.authorization).toBeTruthy()
    // the throttle collapses keystrokes that arrive meanwhile, but the last text is always asked
    expect(searchBodies(sent).every((b) => typeof b.search_content === 'string')).toBe(true)

    await queryBox().fill('')
    await waitForTotal(0)
    expect(await bodyRows().count()).toBe(0)
  })

  it('the header sorts through the service: the third click is ascending again', async () => {
    await signIn(page, service)
    const sent = captureRequests(page, '/api/search')
    await queryBox().fill('report')
    await waitForTotal(REPORTS)
    const sizeHeader = page.locator('.results-table th').filter({ hasText: 'Size' })
    const expected = [true, false, true]
    for (const [i, ascending] of expected.entries()) {
      // on the label: the header's caret halves choose a direction of their own
      await sizeHeader.click({ position: { x: 16, y: 10 } })
      await eventually(() => lastBody(sent), (b) => b.sort_by === 'size' && b.sort_asc === ascending && sent.length > i, page)
      await eventually(() => bodyRows().first().innerText(), (text) => text.includes(ascending ? 'report-000' : 'report-024'), page)
    }
    expect(await sizeHeader.getAttribute('class')).toContain('ascending')
    expect(await sizeHeader.getAttribute('aria-sort')).toBe('ascending')
    expect(await page.evaluate(() => [localStorage.getItem('sortByPref'), localStorage.getItem('sortAscPref')])).toEqual(['size', 'true'])
  })

  it.each([
    ['Kind', 'Folders Only', { kind: 1 }, ['kindPref', '1']],
    ['Mode', 'Regex', { mode: 'regex' }, ['modePref', 'regex']],
    ['Sort By', 'Name', { sort_by: 'name' }, ['sortByPref', 'name']],
    ['Search By', 'Full Path', { search_by: 'full_path' }, ['searchByPref', 'full_path']],
  ])('the option %s = %s changes the request and is kept', async (label, choice, body, [key, value]) => {
    await signIn(page, service)
    const sent = captureRequests(page, '/api/search')
    await queryBox().fill('report')
    await waitForTotal(REPORTS)
    await page.getByText('Advanced Options').click()
    await choose(label, choice)
    await eventually(() => lastBody(sent), (b) => Object.entries(body).every(([k, v]) => b[k] === v), page)
    expect(await page.evaluate((k) => localStorage.getItem(k), key)).toBe(value)
  })

  it('the "↑" button and the path box narrow the request', async () => {
    await signIn(page, service)
    const sent = captureRequests(page, '/api/search')
    const path = page.getByRole('textbox', { name: 'Path' })
    const up = page.getByRole('button', { name: '↑' })
    expect(await up.isDisabled()).toBe(true)
    await queryBox().fill('report')
    await path.fill(`${service.root}/docs/part1/`)
    await waitForTotal(8)
    expect(lastBody(sent)).toMatchObject({ path: `${service.root}/docs/part1/`, path_mode: 'wildcard' })
    await up.click()
    expect(await path.inputValue()).toBe(`${service.root}/docs/`)
    await waitForTotal(REPORTS)
  })
})

describe('the results table', () => {
  it('shows the whole text of a cut cell in a tooltip while it is hovered, and none for a cell that fits', async () => {
    await signIn(page, service)
    await queryBox().fill('a-rather-long')
    await waitForRows(1)
    const cells = bodyRows().first().locator('td')
    const tooltip = page.locator('.results-tooltip')
    await cells.nth(0).hover()
    await tooltip.filter({ hasText: LONG_NAME }).waitFor()
    // the server cell ("local") fits: the tooltip goes and does not come back for it
    await cells.nth(1).hover()
    await tooltip.waitFor({ state: 'hidden' })
    await cells.nth(0).hover()
    await tooltip.filter({ hasText: LONG_NAME }).waitFor()
  })
})

describe('preferences', () => {
  it('display preferences are limited, kept and survive a reload', async () => {
    await signIn(page, service)
    const typed = async (label: string, text: string) => {
      const select = page.getByRole('combobox', { name: label, exact: true })
      await select.click()
      await select.fill(text)
      await select.press('Enter')
    }
    await typed('Page Size', '5000')
    await typed('Font Size', 'big')
    await typed('Row Height', '-3')
    const kept = () => page.evaluate(() => ['pageSizePref', 'fontSizePref', 'rowHeightPref'].map((k) => localStorage.getItem(k)))
    await eventually(kept, (v) => v.join() === '1000,14,10', page)
    await page.reload()
    await queryBox().waitFor()
    const sent = captureRequests(page, '/api/search')
    await queryBox().fill('report')
    await waitForTotal(REPORTS)
    expect(lastBody(sent)).toMatchObject({ start: 0, end: 999 })
    await waitForRows(REPORTS)
    const rowHeight = await bodyRows().first().evaluate((tr) => tr.getBoundingClientRect().height)
    expect(rowHeight).toBeLessThan(20)
  })

  it('Reset forgets the options and the sort but keeps the display preferences', async () => {
    await signIn(page, service, { kindPref: '2', sortByPref: 'name', sortAscPref: 'true', modePref: 'regex', pageSizePref: '20', pageSelection: 'true' })
    const sent = captureRequests(page, '/api/search')
    await queryBox().fill('report')
    await eventually(() => lastBody(sent), (b) => b.kind === 2 && b.sort_by === 'name' && b.mode === 'regex', page)
    await page.getByRole('button', { name: 'Reset', exact: true }).click()
    await toasts(page).filter({ hasText: /^Reset$/ }).waitFor()
    expect(await queryBox().inputValue()).toBe('')
    await waitForTotal(0)
    const kept = await page.evaluate(() => ['kindPref', 'sortByPref', 'sortAscPref', 'modePref', 'pageSelection', 'pageSizePref'].map((k) => localStorage.getItem(k)))
    expect(kept).toEqual([null, null, null, null, null, '20'])
    expect(await queryBox().evaluate((el) => el === document.activeElement)).toBe(true)
    await queryBox().fill('report')
    await waitForTotal(REPORTS)
    expect(lastBody(sent)).toMatchObject({ kind: 0, sort_by: 'modified', sort_asc: false, mode: 'wildcard', end: 19 })
    expect(lastBody(sent)).not.toHaveProperty('ext')
  })

  it('a stored preference that does not read leaves the view working with defaults', async () => {
    await signIn(page, service, { contentPlugins: '{not json', pageSizePref: 'many', modifiedFromPref: 'yesterday', kindPref: '7', wildcardOptions: '"x"' })
    const sent = captureRequests(page, '/api/search')
    await queryBox().fill('report')
    await waitForTotal(REPORTS)
    expect(lastBody(sent)).toMatchObject({ content_plugin: [''], kind: 0, start: 0, end: 9 })
    expect(lastBody(sent)).not.toHaveProperty('modified_left')
    expect(lastBody(sent)).not.toHaveProperty('wildcard_param')
  })
})

describe('prefill from the page address', () => {
  it('the first readable parameter name fills the form and its search runs', async () => {
    await signIn(page, service)
    const sent = captureRequests(page, '/api/search')
    const prefill = { search_content: 'report-01', kind: 2, extCategory: 'document', size_left: 15 }
    const encoded = Buffer.from(JSON.stringify(prefill)).toString('base64').replace(/=+$/, '')
    await page.goto(`${appUrl()}/search?plain-words=1&${encodeURIComponent(encoded)}`)
    // report-010 .. report-019 hold 11 .. 20 bytes
    await eventually(() => totalText().innerText(), (text) => /^Total: [56]$/.test(text), page)
    expect(await queryBox().inputValue()).toBe('report-01')
    expect(lastBody(sent)).toMatchObject({ search_content: 'report-01', kind: 2, size_left: 15 })
    expect((lastBody(sent).ext as string[]).slice(0, 3)).toEqual(['asm', 'c', 'cc'])
  })
})

describe('a service that answers badly', () => {
  const cases: Array<[string, { status: number; body: string; contentType: string }, (page: Page) => Promise<void>]> = [
    ['status 500', { status: 500, body: '{}', contentType: 'application/json' }, async (p) => void (await toasts(p).filter({ hasText: /^Search failed$/ }).waitFor())],
    ['a body that is not JSON', { status: 200, body: '<html>oops', contentType: 'text/html' }, async (p) => void (await toasts(p).filter({ hasText: /JSON/ }).waitFor())],
    ['no data', { status: 200, body: '{"total":3}', contentType: 'application/json' }, async () => await waitForTotal(3)],
    [
      'rows missing optional fields',
      { status: 200, body: JSON.stringify({ total: 1, data: [{ name: 'bare', server_name: 'local', full_path: '/bare', folder: false }] }), contentType: 'application/json' },
      async (p) => void (await p.locator('.results-table tr.result-row').filter({ hasText: 'bare' }).waitFor()),
    ],
  ]

  it.each(cases)('%s: the view reports it and keeps working', async (_name, answer, seen) => {
    await signIn(page, service)
    await page.route('**/api/search', (route) =>
      route.request().method() === 'OPTIONS' ? route.fallback() : route.fulfill({ status: answer.status, body: answer.body, contentType: answer.contentType, headers: { 'Access-Control-Allow-Origin': '*' } }),
    )
    await queryBox().fill('report')
    await seen(page)
    await page.unroute('**/api/search')
    await queryBox().fill('report-02')
    await waitForTotal(5)
    await waitForRows(5)
  })
})
