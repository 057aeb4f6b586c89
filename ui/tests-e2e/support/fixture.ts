/**
 * The usual shape of an end-to-end test file, in one call:
 *
 *   const app = useAppFixture({ service: { tree: { 'a/b.txt': 'hello' } } })
 *   it('...', async () => {
 *     await signIn(app.page, app.service)
 *     ...
 *   })
 *
 * Per file: one quillmere-service (unless `service: false`) and a connection to the shared
 * browser. Per test: a fresh browser context and page. After each test: no uncaught page error,
 * no unhandled rejection and no Vue warning may have occurred.
 */
import { afterAll, afterEach, beforeAll, beforeEach, expect } from 'vitest'
import type { Browser, BrowserContext, Page } from 'playwright-core'
import { connectBrowser, newAppPage, type PageProblems } from './browser'
import { installHostStandIn } from './hostStandIn'
import { startService, type RunningService, type ServiceOptions } from './service'

export interface AppFixtureOptions {
  /** Options of the file's service, or false for none. */
  service?: ServiceOptions | false
  /** Give every page the desktop host's bridge (see hostStandIn.ts). */
  hostStandIn?: boolean
}

export interface AppFixture {
  readonly service: RunningService
  readonly browser: Browser
  readonly context: BrowserContext
  readonly page: Page
  readonly problems: PageProblems
}

export function useAppFixture(options: AppFixtureOptions = {}): AppFixture {
  let service: RunningService | undefined
  let browser: Browser | undefined
  let context: BrowserContext | undefined
  let page: Page | undefined
  let problems: PageProblems | undefined
  const need = <T>(value: T | undefined, what: string): T => {
    if (value === undefined) throw new Error(`${what} is not available here`)
    return value
  }

  beforeAll(async () => {
    if (options.service !== false) service = await startService(options.service ?? {})
    browser = await connectBrowser()
  })
  afterAll(async () => {
    await browser?.close()
    await service?.stop()
  })
  beforeEach(async () => {
    context = await need(browser, 'the browser').newContext()
    ;({ page, problems } = await newAppPage(context))
    if (options.hostStandIn) await installHostStandIn(page)
  })
  afterEach(async () => {
    const seen = need(problems, 'the page')
    await context?.close()
    expect(seen.pageErrors).toEqual([])
    expect(seen.consoleErrors).toEqual([])
    expect(seen.vueWarnings).toEqual([])
  })

  return {
    get service() {
      return need(service, 'the service')
    },
    get browser() {
      return need(browser, 'the browser')
    },
    get context() {
      return need(context, 'the browser context')
    },
    get page() {
      return need(page, 'the page')
    },
    get problems() {
      return need(problems, 'the page')
    },
  }
}
