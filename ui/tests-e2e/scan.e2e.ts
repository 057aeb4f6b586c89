import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { deadPort, openApp, startForeignServer, toasts, useAppFixture, type PageProblems, type RunningServer, type RunningService } from './support'

const app = useAppFixture()
let service: RunningService
let version: string
let others: RunningServer[] = []
let page: Page
let problems: PageProblems

beforeAll(async () => {
  service = app.service
  version = ((await (await fetch(service.url + '/api/ver')).json()) as { ver: string }).ver
  // HTTP servers on the ports right above the service that answer, but not like the service.
  const json = 'application/json'
  let near = service.port
  for (const answer of [
    { status: 500, body: '{"ver":"1.0"}', contentType: json },
    { status: 200, body: '<html>not json</html>', contentType: 'text/html' },
    { status: 200, body: '{"version":"1.0"}', contentType: json },
    { status: 200, body: '{"ver":""}', contentType: json },
    { status: 200, body: '["ver"]', contentType: json },
  ]) {
    const server = await startForeignServer({ '/api/ver': answer }, { near })
    others.push(server)
    near = server.port
  }
})
afterAll(async () => {
  await Promise.all(others.map((server) => server.close()))
  others = []
})
beforeEach(() => {
  ;({ page, problems } = app)
})

const scanDialog = () => page.getByRole('dialog', { name: 'Port Scan' })
const statusLine = () => scanDialog().getByRole('status')

describe('port scan', () => {
  it('finds exactly the service among other HTTP servers and takes it over', async () => {
    const endPort = Math.max(...others.map((server) => server.port))
    const unreachable = `http://127.0.0.1:${await deadPort()}`
    await openApp(page, {
      storage: {
        apiBaseUrl: unreachable,
        locale: 'en',
        // Generous: a loaded machine must not make the service miss its time-out.
        scan_config: JSON.stringify({ startPort: service.port, endPort, timeout: 3000 }),
      },
      path: '/login',
    })
    await statusLine().filter({ hasText: 'Found 1 service' }).waitFor()
    const results = scanDialog().getByRole('radio')
    expect(await results.count()).toBe(1)
    expect(await scanDialog().getByRole('radio', { name: service.url }).isChecked()).toBe(true)
    // Tags zoom in: wait for them rather than catching them mid-transition.
    await scanDialog().getByText(`v${version}`, { exact: true }).waitFor()
    await scanDialog().getByText('1 service(s) found').waitFor()
    expect(await scanDialog().locator('.el-progress__text, .el-progress-bar__innerText').first().textContent()).toContain('100%')
    expect(problems.console).toContain(`log: Found Quillmere service at port ${service.port}`)

    await scanDialog().getByRole('button', { name: 'Use Selected' }).click()
    await toasts(page).filter({ hasText: `Found service at: ${service.url}` }).waitFor()
    await scanDialog().waitFor({ state: 'hidden' })
    expect(await page.getByPlaceholder('e.g. http://127.0.0.1:80').inputValue()).toBe(service.url)
    expect(await page.evaluate(() => localStorage.getItem('apiBaseUrl'))).toBe(service.url)
    // The service found is new to this client: its agreement follows.
    await page.getByRole('dialog', { name: 'User Agreement' }).waitFor()
  })

  it('writes the configuration at once and completes at once when the start port is above the end port', async () => {
    const port = await deadPort()
    await openApp(page, {
      storage: {
        apiBaseUrl: service.url,
        locale: 'en',
        [`agreement_accepted_${service.url}`]: 'true',
        scan_config: JSON.stringify({ startPort: port, endPort: port, timeout: 5000 }),
      },
      path: '/login',
    })
    await page.getByRole('button', { name: 'Auto Detect' }).click()
    await statusLine().filter({ hasText: 'No Quillmere services found' }).waitFor()

    const startField = scanDialog().getByLabel('Start Port')
    await startField.fill(String(port + 1))
    await startField.press('Tab')
    await expect
      .poll(() => page.evaluate(() => JSON.parse(localStorage.getItem('scan_config') ?? '{}')))
      .toEqual({ startPort: port + 1, endPort: port, timeout: 5000 })

    const requested: string[] = []
    page.on('request', (request) => requested.push(request.url()))
    await scanDialog().getByRole('button', { name: 'New Scan' }).click()
    await statusLine().filter({ hasText: 'No Quillmere services found' }).waitFor()
    await scanDialog().getByText('0%').waitFor()
    expect(requested.filter((url) => url.includes('/api/ver') && url.includes(`:${port}`))).toEqual([])

    await scanDialog().getByRole('button', { name: 'Close', exact: true }).click()
    await scanDialog().waitFor({ state: 'hidden' })
  })
})
