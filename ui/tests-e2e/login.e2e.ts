import { afterAll, beforeEach, describe, expect, it } from 'vitest'
import type { BrowserContext, Page } from 'playwright-core'
import {
  deadPort,
  openApp,
  PATIENT_PROBE,
  startForeignServer,
  storageFor,
  toasts,
  useAppFixture,
  type ForeignAnswer,
  type RunningServer,
  type RunningService,
} from './support'

const app = useAppFixture()
let service: RunningService
let context: BrowserContext
let page: Page
const servers: RunningServer[] = []
beforeEach(() => {
  ;({ service, context, page } = app)
})
afterAll(async () => {
  await Promise.all(servers.map((server) => server.close()))
})

const baseUrlField = () => page.getByPlaceholder('e.g. http://127.0.0.1:80')
const agreementDialog = () => page.getByRole('dialog', { name: 'User Agreement' })
const scanDialog = () => page.getByRole('dialog', { name: 'Port Scan' })

async function fillCredentials(): Promise<void> {
  await page.getByPlaceholder('Enter your username').fill(service.username)
  await page.getByPlaceholder('Enter your password').fill(service.password)
}

/** A scan range that holds nothing, so an automatic scan ends at once. */
async function emptyScanRange(): Promise<string> {
  const port = await deadPort()
  return JSON.stringify({ startPort: port, endPort: port, timeout: 300 })
}

describe('service not reachable', () => {
  it('a wrong port starts the scan by itself, and signing in shows the platform error', async () => {
    const port = await deadPort()
    await openApp(page, {
      storage: { apiBaseUrl: `http://127.0.0.1:${port}`, locale: 'en', scan_config: await emptyScanRange() },
      path: '/login',
    })
    await scanDialog().waitFor()
    await scanDialog().getByRole('status').filter({ hasText: 'No Quillmere services found' }).waitFor()
    expect(await scanDialog().getByRole('button', { name: 'Use Selected' }).isDisabled()).toBe(true)
    await scanDialog().getByRole('button', { name: 'Close', exact: true }).click()
    await scanDialog().waitFor({ state: 'hidden' })

    await fillCredentials()
    await page.getByRole('button', { name: 'Login', exact: true }).click()
    await toasts(page).filter({ hasText: 'Failed to fetch' }).waitFor()
    expect(new URL(page.url()).pathname).toBe('/login')
  })

  it('a trailing slash is kept: request paths begin with two slashes', async () => {
    const requested: string[] = []
    page.on('request', (request) => requested.push(request.url()))
    await openApp(page, {
      storage: { apiBaseUrl: service.url + '/', locale: 'en', scan_config: await emptyScanRange() },
      path: '/login',
    })
    await expect.poll(() => requested.filter((url) => url.startsWith(service.url))).toContain(service.url + '//api/ver')
    expect(await baseUrlField().inputValue()).toBe(service.url + '/')
  })
})

describe('the base URL field', () => {
  it.each([
    ['a bare one-label host', 'http://quillmere:80', 'Please enter a valid URL'],
    ['a one-digit port', 'http://127.0.0.1:8', 'Please enter a valid URL'],
    ['an empty field', '', 'Please input API base URL'],
  ])('refuses %s but stores the text unchecked', async (_name, text, message) => {
    const logins: string[] = []
    page.on('request', (request) => request.url().endsWith('/api/login') && logins.push(request.url()))
    // The unchecked text is still asked for its agreement: keep that request off the network.
    await context.route(/^http:\/\/quillmere[:/]/, (route) => route.abort('namenotresolved'))
    await openApp(page, { storage: storageFor(service), path: '/login' })
    await baseUrlField().fill(text)
    await baseUrlField().press('Tab')
    await page.locator('.el-form-item__error', { hasText: message }).waitFor()
    expect(await page.evaluate(() => localStorage.getItem('apiBaseUrl'))).toBe(text)
    await fillCredentials()
    await page.getByRole('button', { name: 'Login', exact: true }).click()
    await page.locator('.el-form-item__error', { hasText: message }).waitFor()
    expect(logins).toEqual([])
  })

  it('keeps the validation messages in the language the view was created in', async () => {
    await openApp(page, { storage: storageFor(service), path: '/login' })
    await page.getByRole('button', { name: 'Language' }).click()
    await page.getByRole('menuitem', { name: 'Chinese' }).click()
    await page.getByRole('button', { name: '登录', exact: true }).click()
    await page.locator('.el-form-item__error', { hasText: 'Please input username' }).waitFor()
    expect(await page.evaluate(() => localStorage.getItem('locale'))).toBe('zh')
  })
})

describe('servers that are not quite the service', () => {
  const answers: Array<[string, Record<string, ForeignAnswer>, string | null]> = [
    ['a body that is not JSON', { '/api/ver': { status: 200, body: 'hello' } }, null],
    ['JSON without ver', { '/api/ver': { status: 200, body: '{"version":"1"}', contentType: 'application/json' } }, null],
    [
      'an agreement answering 500',
      {
        '/api/ver': { status: 200, body: '{"ver":"9.9.9"}', contentType: 'application/json' },
        '/api/agreement': { status: 500, body: '{"error":"broken"}', contentType: 'application/json' },
      },
      '9.9.9',
    ],
  ]

  it.each(answers)('%s: no dialog, no message, sign-in still possible', async (_name, table, storedVer) => {
    const server = await startForeignServer(table)
    servers.push(server)
    const agreementDone = page.waitForEvent('requestfinished', (request) => request.url() === server.url + '/api/agreement')
    await openApp(page, { storage: { apiBaseUrl: server.url, locale: 'en', scan_config: PATIENT_PROBE }, path: '/login' })
    await agreementDone
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)))
    expect(await agreementDialog().isVisible()).toBe(false)
    expect(await scanDialog().isVisible()).toBe(false)
    expect(await toasts(page).count()).toBe(0)
    expect(await page.evaluate(() => localStorage.getItem('ver'))).toBe(storedVer)

    await fillCredentials()
    await page.getByRole('button', { name: 'Login', exact: true }).click()
    await toasts(page).filter({ hasText: 'Login failed' }).waitFor()
  })
})
