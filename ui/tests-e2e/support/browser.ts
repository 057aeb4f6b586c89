/**
 * Chromium for the end-to-end tests: Debian's /usr/bin/chromium driven by playwright-core.
 * The global setup runs one browser server; each test file connects to it and each test
 * gets a fresh context (its own local store and session store).
 */
import { chromium, type Browser, type BrowserContext, type ConsoleMessage, type Page } from 'playwright-core'
import { inject } from 'vitest'
import { SEED_PATH } from './httpServers'
import type { RunningService } from './service'

export const CHROMIUM_PATH = process.env.QUILLMERE_CHROMIUM ?? '/usr/bin/chromium'
export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]

declare module 'vitest' {
  export interface ProvidedContext {
    appUrl: string
    browserEndpoint: string
  }
}

export function appUrl(): string {
  return inject('appUrl')
}

export function connectBrowser(): Promise<Browser> {
  return chromium.connect(inject('browserEndpoint'))
}

/** What went wrong inside a page: uncaught errors, unhandled rejections, console errors. */
export interface PageProblems {
  pageErrors: string[]
  consoleErrors: string[]
  vueWarnings: string[]
  console: string[]
}

export interface AppPage {
  page: Page
  problems: PageProblems
}

/**
 * Console errors the browser itself writes for requests that fail at the network level (a
 * refused port, a blocked cross-origin answer); they are expected whenever a service is
 * unreachable and are not errors of the user interface.
 */
function isNetworkNoise(message: ConsoleMessage): boolean {
  const text = message.text()
  return /^Failed to load resource|net::ERR_|has been blocked by CORS policy/.test(text)
}

/** Opens a page in the context and records its problems. */
export async function newAppPage(context: BrowserContext): Promise<AppPage> {
  const page = await context.newPage()
  const problems: PageProblems = { pageErrors: [], consoleErrors: [], vueWarnings: [], console: [] }
  page.on('pageerror', (err) => problems.pageErrors.push(String(err)))
  page.on('console', (message) => {
    problems.console.push(`${message.type()}: ${message.text()}`)
    if (message.text().startsWith('[Vue warn]')) problems.vueWarnings.push(message.text())
    if (message.type() === 'error' && !isNetworkNoise(message) && /Uncaught|Unhandled/.test(message.text())) {
      problems.consoleErrors.push(message.text())
    }
  })
  return { page, problems }
}

/** Writes the local store of the UI's origin before the UI starts (null removes a key). */
export async function seedLocalStorage(page: Page, entries: Record<string, string | null>): Promise<void> {
  await page.goto(appUrl() + SEED_PATH)
  await page.evaluate((values) => {
    for (const [key, value] of Object.entries(values)) {
      if (value === null) localStorage.removeItem(key)
      else localStorage.setItem(key, value)
    }
  }, entries)
}

export interface OpenOptions {
  /** Local-store values written before the UI starts. */
  storage?: Record<string, string | null>
  /** Route to open, default "/". */
  path?: string
}

/** Opens the UI on a route after seeding the local store. */
export async function openApp(page: Page, options: OpenOptions = {}): Promise<void> {
  if (options.storage) await seedLocalStorage(page, options.storage)
  await page.goto(appUrl() + (options.path ?? '/'))
}

/**
 * A scan configuration for a reachable service: the login view's probe uses the scan time-out,
 * and a loaded test machine must not turn a slow answer into an automatic scan.
 */
export const PATIENT_PROBE = JSON.stringify({ startPort: 1, endPort: 0, timeout: 5000 })

/** The local store for a UI talking to this service, its agreement already accepted, in English. */
export function storageFor(service: Pick<RunningService, 'url'>, extra: Record<string, string | null> = {}) {
  return {
    apiBaseUrl: service.url,
    locale: 'en',
    scan_config: PATIENT_PROBE,
    [`agreement_accepted_${service.url}`]: 'true',
    ...extra,
  }
}

/** Signs in through the login form and waits for the search view. */
export async function signIn(page: Page, service: RunningService, extraStorage: Record<string, string | null> = {}) {
  await openApp(page, { storage: storageFor(service, extraStorage), path: '/login' })
  await page.getByPlaceholder('Enter your username').fill(service.username)
  await page.getByPlaceholder('Enter your password').fill(service.password)
  await page.getByRole('button', { name: 'Login', exact: true }).click()
  await page.waitForURL((url) => url.pathname === '/search')
}

/** The text of every toast on screen. */
export function toasts(page: Page) {
  return page.locator('.el-message .el-message__content')
}
