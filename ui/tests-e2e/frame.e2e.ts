import { beforeEach, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { openApp, PATIENT_PROBE, signIn, storageFor, toasts, useAppFixture, type RunningService } from './support'

const AGREEMENT = [
  '<h2>Terms</h2>',
  '<p>Use <b id="bold">gently</b>.</p>',
  '<script>window.__agreementRan = "script"</script>',
  '<img src="x" onerror="window.__agreementRan = \'onerror\'">',
].join('\n')

// Leading and trailing spaces: the password must travel exactly as typed.
const app = useAppFixture({ service: { password: '  spaced secret  ', config: { agreement_html: AGREEMENT } } })
let page: Page
let service: RunningService
beforeEach(() => {
  ;({ page, service } = app)
})

const navBar = () => page.getByRole('navigation', { name: 'Main' })
const usernameField = () => page.getByPlaceholder('Enter your username')

describe('routes and the sign-in guard', () => {
  it.each(['/', '/search', '/content-search', '/quick-launcher', '/launcher-panel', '/settings'])(
    'opening %s without a session shows the login view without the bar',
    async (path) => {
      await openApp(page, { storage: storageFor(service), path })
      await expect.poll(() => new URL(page.url()).pathname).toBe('/login')
      await usernameField().waitFor()
      expect(await navBar().count()).toBe(0)
      expect(await page.getByRole('button', { name: 'Switch to dark theme' }).isVisible()).toBe(true)
    },
  )

  it.each([
    ['/settings', 'Settings'],
    ['/launcher-panel', 'Launcher Panel'],
    ['/login', 'Search'],
  ])('with a session, %s shows the %s view under the bar', async (path, heading) => {
    await signIn(page, service)
    await page.goto(new URL(path, page.url()).href)
    // The Search view is known by its query box; the others by their heading.
    const landmark = heading === 'Search'
      ? page.getByRole('textbox', { name: 'Search Content' })
      : page.getByRole('heading', { name: heading, exact: true })
    await landmark.waitFor()
    await navBar().waitFor()
    expect(await navBar().evaluate((el) => getComputedStyle(el).zIndex)).toBe('2000')
    expect(await page.getByRole('link', { name: heading, exact: true }).getAttribute('aria-current')).toBe('page')
    expect(await usernameField().count()).toBe(0)
  })
})

describe('sign-in', () => {
  it('refuses wrong credentials with a toast above everything and keeps the fields', async () => {
    await openApp(page, { storage: storageFor(service), path: '/login' })
    await usernameField().fill(service.username)
    await page.getByPlaceholder('Enter your password').fill('wrong password')
    await page.getByRole('button', { name: 'Login', exact: true }).click()
    await toasts(page).filter({ hasText: 'Login failed' }).waitFor()
    const toastZ = await page.locator('.el-message').first().evaluate((el) => Number(getComputedStyle(el).zIndex))
    expect(toastZ).toBeGreaterThanOrEqual(10000)
    expect(new URL(page.url()).pathname).toBe('/login')
    expect(await usernameField().inputValue()).toBe(service.username)
    expect(await page.evaluate(() => sessionStorage.getItem('access_token'))).toBeNull()
  })

  it('validates the form before sending anything', async () => {
    await openApp(page, { storage: storageFor(service), path: '/login' })
    await usernameField().waitFor()
    const logins: string[] = []
    page.on('request', (request) => request.url().endsWith('/api/login') && logins.push(request.url()))
    await page.getByRole('button', { name: 'Login', exact: true }).click()
    await page.locator('.el-form-item__error', { hasText: 'Please input password' }).waitFor()
    expect(await page.locator('.el-form-item__error').allTextContents()).toEqual([
      'Please input username',
      'Please input password',
    ])
    expect(logins).toEqual([])
  })

  it('signs in, sends the password unchanged, keeps the token out of the local store and shows the version', async () => {
    const version = ((await (await fetch(service.url + '/api/ver')).json()) as { ver: string }).ver
    const bodies: string[] = []
    const publicRequests: Array<{ path: string; authorization: string | null }> = []
    page.on('request', (request) => {
      const path = new URL(request.url()).pathname
      if (path === '/api/login') bodies.push(request.postData() ?? '')
      if (['/api/ver', '/api/agreement', '/api/login'].includes(path) && request.method() !== 'OPTIONS') {
        publicRequests.push({ path, authorization: request.headers()['authorization'] ?? null })
      }
    })
    await signIn(page, service)
    expect(bodies.map((body) => JSON.parse(body))).toEqual([{ username: service.username, password: '  spaced secret  ' }])
    await navBar().getByRole('button', { name: 'Logout' }).waitFor()
    // Signed in now: the version request after the next navigation still carries no token.
    const afterSignIn = publicRequests.length
    await navBar().getByRole('link', { name: 'Settings' }).click()
    await expect.poll(() => publicRequests.length).toBeGreaterThan(afterSignIn)
    expect(publicRequests.filter((request) => request.authorization !== null)).toEqual([])
    await expect.poll(() => navBar().locator('.version-badge').textContent()).toBe(` Version: ${version}`)
    const stored = await page.evaluate(() => ({
      local: localStorage.getItem('access_token'),
      session: sessionStorage.getItem('access_token'),
      ver: localStorage.getItem('ver'),
    }))
    expect(stored.local).toBeNull()
    expect(stored.session).toMatch(/.+/)
    expect(stored.ver).toBe(version)
  })
})

describe('user agreement', () => {
  it('is shown once per base URL text, cannot be dismissed, and runs no script', async () => {
    const agreementRequests: string[] = []
    page.on('request', (request) => request.url().endsWith('/api/agreement') && agreementRequests.push(request.url()))
    await openApp(page, { storage: { apiBaseUrl: service.url, locale: 'en', scan_config: PATIENT_PROBE }, path: '/login' })
    const dialog = page.getByRole('dialog', { name: 'User Agreement' })
    await dialog.waitFor()
    expect(await dialog.locator('#bold').evaluate((el) => getComputedStyle(el).fontWeight)).toBe('700')
    await page.keyboard.press('Escape')
    await page.mouse.click(5, 5)
    expect(await dialog.isVisible()).toBe(true)
    expect(await dialog.getByRole('button', { name: 'Close' }).count()).toBe(0)
    expect(await page.evaluate(() => (window as { __agreementRan?: string }).__agreementRan ?? null)).toBeNull()
    expect(await dialog.locator('script, [onerror]').count()).toBe(0)

    await dialog.getByRole('button', { name: 'Agree and Continue' }).click()
    await toasts(page).filter({ hasText: 'User agreement accepted' }).waitFor()
    await dialog.waitFor({ state: 'hidden' })
    expect(await page.evaluate((url) => localStorage.getItem('agreement_accepted_' + url), service.url)).toBe('true')
    expect(agreementRequests).toHaveLength(1)

    // Created anew: the version arrives and the check finds the acceptance.
    await page.evaluate(() => localStorage.removeItem('ver'))
    await page.reload()
    await page.waitForFunction(() => localStorage.getItem('ver') !== null)
    expect(await dialog.isVisible()).toBe(false)
    expect(agreementRequests).toHaveLength(1)

    // The same address written differently is another service.
    const otherSpelling = service.url.replace('http://', 'HTTP://')
    const field = page.getByPlaceholder('e.g. http://127.0.0.1:80')
    await field.fill(otherSpelling)
    await field.press('Tab')
    await dialog.waitFor()
    expect(agreementRequests).toHaveLength(2)
    expect(await page.evaluate(() => localStorage.getItem('apiBaseUrl'))).toBe(otherSpelling)
    expect(await page.evaluate(() => (window as { __agreementRan?: string }).__agreementRan ?? null)).toBeNull()
  })
})

describe('frame', () => {
  it('keeps theme and language across a reload', async () => {
    await signIn(page, service)
    await navBar().getByRole('link', { name: 'Quick Launcher' }).waitFor()
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(false)

    const themeButton = page.locator('.theme-button')
    expect(await themeButton.evaluate((el) => getComputedStyle(el).zIndex)).toBe('3000')
    await themeButton.click()
    await navBar().getByRole('button', { name: 'Language: English' }).click()
    await navBar().getByRole('link', { name: '快速启动器' }).waitFor()
    expect(await navBar().getByRole('link', { name: '启动器面板' }).isVisible()).toBe(true)
    expect(await navBar().getByRole('button', { name: '语言: 中文' }).isVisible()).toBe(true)

    await page.reload()
    await navBar().getByRole('link', { name: '启动器面板' }).waitFor()
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true)
    expect(await page.evaluate(() => [localStorage.getItem('theme'), localStorage.getItem('locale')])).toEqual(['dark', 'zh'])
    expect(await page.getByRole('button', { name: 'Switch to light theme' }).isVisible()).toBe(true)

    // Switching twice returns to where it started.
    await navBar().getByRole('button', { name: '语言: 中文' }).click()
    await navBar().getByRole('link', { name: 'Launcher Panel' }).waitFor()
    await page.getByRole('button', { name: 'Switch to light theme' }).click()
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(false)
    expect(await page.evaluate(() => [localStorage.getItem('theme'), localStorage.getItem('locale')])).toEqual(['light', 'en'])
  })

  it.each([
    ['light', false],
    ['bogus', false],
    ['dark', true],
  ])('a stored theme of %s starts dark: %s', async (theme, dark) => {
    await openApp(page, { storage: storageFor(service, { theme }), path: '/login' })
    await usernameField().waitFor()
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(dark)
  })

  it('logout removes the token, the cached version and remote_servers only', async () => {
    await signIn(page, service, { remote_servers: '[]', theme: 'dark' })
    await page.evaluate(() => localStorage.setItem('ver', 'stale'))
    await navBar().getByRole('button', { name: 'Logout' }).click()
    await usernameField().waitFor()
    expect(new URL(page.url()).pathname).toBe('/login')
    // The cached version is dropped; the version request that follows may store the live one again.
    const { ver, ...kept } = await page.evaluate(() => Object.fromEntries(Object.entries(localStorage)))
    expect(ver).not.toBe('stale')
    expect(kept).toEqual({
      apiBaseUrl: service.url,
      locale: 'en',
      theme: 'dark',
      scan_config: PATIENT_PROBE,
      [`agreement_accepted_${service.url}`]: 'true',
    })
    expect(await page.evaluate(() => sessionStorage.getItem('access_token'))).toBeNull()
    await page.goto(new URL('/settings', page.url()).href)
    await usernameField().waitFor()
  })

  it('suppresses the built-in context menu everywhere', async () => {
    await signIn(page, service)
    const prevented = await page.evaluate(() =>
      [document.body, document.querySelector('nav'), document.querySelector('.theme-button')].map(
        (target) => !target!.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true })),
      ),
    )
    expect(prevented).toEqual([true, true, true])
  })
})
