import { beforeEach, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { hostCalls, sendHostEvent, signIn, useAppFixture, type PageProblems } from './support'

const app = useAppFixture({ hostStandIn: true })
let page: Page
let problems: PageProblems
beforeEach(async () => {
  ;({ page, problems } = app)
  await signIn(page, app.service)
})

const focusedLabel = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? null)

describe('inside the desktop host', () => {
  it('keeps the session token in the host credential store, not in web storage', async () => {
    const calls = await hostCalls(page)
    expect(calls).toContainEqual({ cmd: 'secret_set', args: { name: 'access_token' } })
    const stored = await page.evaluate(() => [localStorage.getItem('access_token'), sessionStorage.getItem('access_token')])
    expect(stored).toEqual([null, null])
    expect(problems.console).toContain('log: Hotkey navigation listener setup complete')
  })

  it('navigate goes to the route and focuses its search field', async () => {
    await sendHostEvent(page, 'navigate', '/settings')
    await page.waitForURL((url) => url.pathname === '/settings')
    await expect.poll(focusedLabel).toBe('Settings field')
    expect(problems.console).toContain('log: Navigation event received: /settings')
  })

  it('navigate to the current path changes nothing and focuses nothing', async () => {
    const before = page.url()
    await sendHostEvent(page, 'navigate', '/search')
    // A later event that does navigate shows the first one was handled and ignored.
    await sendHostEvent(page, 'navigate', '/settings')
    await page.waitForURL((url) => url.pathname === '/settings')
    expect(before.endsWith('/search')).toBe(true)
    const received = problems.console.filter((line) => line.startsWith('log: Navigation event received:'))
    expect(received).toEqual(['log: Navigation event received: /search', 'log: Navigation event received: /settings'])
  })

  it('trigger-text-select sends Alt + "/" to the view', async () => {
    await page.evaluate(() => {
      document.addEventListener('keydown', (event) => {
        ;(window as unknown as { __keys: string[] }).__keys ??= []
        ;(window as unknown as { __keys: string[] }).__keys.push(
          `${event.altKey ? 'Alt+' : ''}${event.ctrlKey ? 'Ctrl+' : ''}${event.key}:${event.code}`,
        )
      })
    })
    await sendHostEvent(page, 'trigger-text-select', '')
    await expect.poll(() => page.evaluate(() => (window as unknown as { __keys?: string[] }).__keys ?? [])).toEqual(['Alt+/:Slash'])
  })

  it('navigate-with-params for the route on screen restarts the UI with the parameter', async () => {
    await sendHostEvent(page, 'navigate-with-params', { route: '/search', params: 'L2hvbWUvdQ' })
    await page.waitForEvent('load')
    await page.getByRole('textbox', { name: 'Search Content' }).waitFor()
    const url = new URL(page.url())
    expect([url.pathname, url.search]).toEqual(['/search', '?L2hvbWUvdQ='])
  })

  it('navigate-with-params for another route navigates with the parameter and focuses the field', async () => {
    await sendHostEvent(page, 'navigate-with-params', { route: '/content-search', params: 'L3RtcA' })
    await page.waitForURL((url) => url.pathname === '/content-search')
    expect(new URL(page.url()).search).toBe('?L3RtcA=')
    await expect.poll(focusedLabel).toBe('Content Search field')
  })
})
