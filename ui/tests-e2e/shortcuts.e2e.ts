import { beforeEach, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { signIn, useAppFixture, type RunningService } from './support'

const TREE = Object.fromEntries(Array.from({ length: 25 }, (_, i) => [`docs/page-${String(i).padStart(2, '0')}.txt`, `${i}\n`]))

const app = useAppFixture({ service: { tree: TREE } })
let page: Page
let service: RunningService
beforeEach(() => {
  ;({ page, service } = app)
})

const rowNames = () => page.locator('.results-table tr.result-row .name-text').allTextContents()
const currentRowName = async () => {
  const current = page.locator('.results-table tr.current-row .name-text')
  return (await current.count()) === 0 ? null : current.first().textContent()
}
const activePage = async () => (await page.locator('.el-pager li.is-active').textContent())?.trim()
const queryBox = () => page.getByLabel('Search Content').first()

async function searchPages(extraStorage: Record<string, string> = {}) {
  await signIn(page, service, { sortByPref: 'name', sortAscPref: 'true', pageSizePref: '10', ...extraStorage })
  await queryBox().fill('page-')
  await expect.poll(async () => (await rowNames())[0]).toBe('page-00.txt')
}

describe('keys of the Search view', () => {
  it('Alt+PageDown and Alt+PageUp move a page; Alt+PageUp on page 1 does nothing', async () => {
    await searchPages()
    await page.keyboard.press('Alt+PageUp')
    expect(await activePage()).toBe('1')
    await page.keyboard.press('Alt+PageDown')
    await expect.poll(activePage).toBe('2')
    await expect.poll(async () => (await rowNames())[0]).toBe('page-10.txt')
    await page.keyboard.press('Alt+PageUp')
    await expect.poll(activePage).toBe('1')
  })

  it('Alt+/ puts the focus in the query box with its text selected', async () => {
    await searchPages()
    await page.locator('.results-table tr.result-row').first().click()
    await page.keyboard.press('Alt+Slash')
    const focus = await page.evaluate(() => {
      const el = document.activeElement as HTMLInputElement
      return [el.getAttribute('aria-label'), el.selectionStart, el.selectionEnd]
    })
    expect(focus).toEqual(['Search Content', 0, 'page-'.length])
  })

  it('Space in the query box types a space', async () => {
    await searchPages()
    await queryBox().press('Space')
    expect(await queryBox().inputValue()).toBe('page- ')
  })
})

describe('user shortcuts', () => {
  it('a shortcut rebound in the local store replaces the default key', async () => {
    const shortcuts = { version: 1, shortcuts: { 'search.navigateDown': { key: 'j', modifiers: ['alt'] } } }
    await searchPages({ keyboard_shortcuts: JSON.stringify(shortcuts) })
    await page.keyboard.press('Alt+KeyJ')
    await expect.poll(currentRowName).toBe('page-00.txt')
    await page.keyboard.press('Alt+KeyJ')
    await expect.poll(currentRowName).toBe('page-01.txt')
    await page.keyboard.press('ArrowDown')
    expect(await currentRowName()).toBe('page-01.txt')
  })
})
