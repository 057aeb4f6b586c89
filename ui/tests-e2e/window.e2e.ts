import { beforeEach, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { signIn, useAppFixture, type RunningService } from './support'

// 95 files named item-00.txt .. item-94.txt: with page size 10 the last window starts at 85.
const TREE = Object.fromEntries(Array.from({ length: 95 }, (_, i) => [`items/item-${String(i).padStart(2, '0')}.txt`, `${i}\n`]))
TREE['few/solo-1.txt'] = '1\n'
TREE['few/solo-2.txt'] = '2\n'

const app = useAppFixture({ service: { tree: TREE } })
let page: Page
let service: RunningService
beforeEach(() => {
  ;({ page, service } = app)
})

const SORTED_BY_NAME = { sortByPref: 'name', sortAscPref: 'true', pageSizePref: '10' }
const rowNames = () => page.locator('.results-table tr.result-row .name-text').allTextContents()
const firstRow = async () => (await rowNames())[0]
const currentRowName = async () => {
  const current = page.locator('.results-table tr.current-row .name-text')
  return (await current.count()) === 0 ? null : current.first().textContent()
}
const activePage = async () => (await page.locator('.el-pager li.is-active').textContent())?.trim()
const bar = () => page.getByTestId('position-scrollbar')
const item = (i: number) => `item-${String(i).padStart(2, '0')}.txt`

async function search(query: string, extraStorage: Record<string, string> = {}) {
  await signIn(page, service, { ...SORTED_BY_NAME, ...extraStorage })
  await page.getByLabel('Search Content').first().fill(query)
}

async function searchItems(extraStorage: Record<string, string> = {}) {
  await search('item-', extraStorage)
  await expect.poll(firstRow).toBe(item(0))
}

/** Turns the wheel over the table and tells whether the page was kept from scrolling. */
async function wheelOverTable(deltaY: number): Promise<boolean> {
  return page.evaluate((dy) => {
    const target = document.querySelector('.results-table .results-scroller')!
    const event = new WheelEvent('wheel', { deltaY: dy, bubbles: true, cancelable: true })
    target.dispatchEvent(event)
    return event.defaultPrevented
  }, deltaY)
}

describe('the position bar', () => {
  it('stands along the table, 16 px wide, while the set is larger than a page', async () => {
    await searchItems()
    expect(await bar().evaluate((el) => el.getBoundingClientRect().width)).toBe(16)
    await page.getByLabel('Search Content').first().fill('solo-')
    await expect.poll(rowNames).toEqual(['solo-1.txt', 'solo-2.txt'])
    expect(await bar().count()).toBe(0)
    expect(await wheelOverTable(100)).toBe(false)
  })

  it('dragged into the middle of the set shows the rows there and the page they are on', async () => {
    await searchItems()
    // Headless Chromium hides scrollbars, so the drag is the bar's offset changing as under the mouse.
    await bar().evaluate((el) => {
      el.scrollTop = (el.scrollHeight - el.clientHeight) / 2
    })
    await expect.poll(firstRow).toBe(item(40))
    expect(await activePage()).toBe('5')
  })
})

describe('the wheel', () => {
  it('moves three rows at a time and leaves the wheel to the page at the end', async () => {
    await searchItems()
    expect(await wheelOverTable(100)).toBe(true)
    await expect.poll(firstRow).toBe(item(3))
    expect(await wheelOverTable(-100)).toBe(true)
    await expect.poll(firstRow).toBe(item(0))
    expect(await wheelOverTable(-100)).toBe(false)
  })

  it('a clicked row scrolled away and back is selected again', async () => {
    await searchItems()
    await page.locator('.results-table tr.result-row').nth(2).click()
    expect(await currentRowName()).toBe(item(2))
    await wheelOverTable(100)
    await expect.poll(firstRow).toBe(item(3))
    expect(await page.locator('.results-table tr.current-row').count()).toBe(0)
    await wheelOverTable(-100)
    await expect.poll(firstRow).toBe(item(0))
    await expect.poll(currentRowName).toBe(item(2))
  })
})

describe('arrow keys', () => {
  it('Up with nothing selected selects the last row and shows the last window; Down from there wraps to the first', async () => {
    await searchItems()
    await page.keyboard.press('ArrowUp')
    await expect.poll(firstRow).toBe(item(85))
    await expect.poll(currentRowName).toBe(item(94))
    expect(await activePage()).toBe('9')
    await page.keyboard.press('ArrowDown')
    await expect.poll(firstRow).toBe(item(0))
    await expect.poll(currentRowName).toBe(item(0))
    expect(await activePage()).toBe('1')
  })

  it('with Page Selection on, Down on the last shown row selects the first shown row', async () => {
    await searchItems({ pageSelection: 'true' })
    await page.locator('.results-table tr.result-row').nth(9).click()
    await page.keyboard.press('ArrowDown')
    await expect.poll(currentRowName).toBe(item(0))
    expect(await firstRow()).toBe(item(0))
  })
})

describe('a page larger than the window', () => {
  const isInWindow = (name: string) =>
    page.locator('.results-table tr.result-row').filter({ hasText: name }).evaluate((tr) => {
      const row = tr.getBoundingClientRect()
      return row.top >= 0 && row.bottom <= window.innerHeight
    })
  const scrollTo = (y: 'top' | 'bottom') => page.evaluate((where) => window.scrollTo(0, where === 'top' ? 0 : document.documentElement.scrollHeight), y)

  it('renders the rows in the window; scrolling and the arrow keys bring the others', async () => {
    await search('item-', { pageSizePref: '100' })
    await expect.poll(() => page.locator('.results-table table').getAttribute('aria-rowcount')).toBe('96')
    await expect.poll(firstRow).toBe(item(0))
    expect((await rowNames()).length).toBeLessThan(95)
    await scrollTo('bottom')
    await expect.poll(async () => (await rowNames()).at(-1)).toBe(item(94))
    expect(await isInWindow(item(94))).toBe(true)
    await scrollTo('top')
    await expect.poll(firstRow).toBe(item(0))
    // Up with nothing selected selects the last row, which scrolls into the window
    await page.keyboard.press('ArrowUp')
    await expect.poll(currentRowName).toBe(item(94))
    expect(await isInWindow(item(94))).toBe(true)
    expect(await page.locator('.results-table tr.current-row').getAttribute('aria-rowindex')).toBe('96')
  })
})
