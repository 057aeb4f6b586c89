/**
 * Once per end-to-end run: serve the built UI from its own origin (so every request to the
 * service is cross-origin) and start one Chromium browser server for all test files.
 */
import { existsSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'
import type { TestProject } from 'vitest/node'
import { CHROMIUM_ARGS, CHROMIUM_PATH } from './browser'
import { serveDist } from './httpServers'
import { SERVICE_BIN } from './service'

const DIST = fileURLToPath(new URL('../../dist', import.meta.url))

export default async function setup(project: TestProject) {
  if (!existsSync(`${DIST}/index.html`)) throw new Error(`no built UI in ${DIST}: run "npm run build" (make build does)`)
  if (!existsSync(SERVICE_BIN)) {
    throw new Error(`no quillmere-service at ${SERVICE_BIN}: build it (make build) or set QUILLMERE_SERVICE_BIN`)
  }
  const app = await serveDist(DIST)
  const browser = await chromium.launchServer({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS, headless: true })
  project.provide('appUrl', app.url)
  project.provide('browserEndpoint', browser.wsEndpoint())
  return async () => {
    await browser.close()
    await app.close()
  }
}
