/**
 * Builds the preview and export test page (previewPage/) with the project's own components and
 * serves it from its own origin, signed in to a running service.
 */
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import vue from '@vitejs/plugin-vue'
import { build } from 'vite'
import type { Page } from 'playwright-core'
import { serveDist, SEED_PATH, type RunningServer } from './support/httpServers'
import type { RunningService } from './support/service'

const PAGE_ROOT = fileURLToPath(new URL('./previewPage', import.meta.url))

export interface Harness {
  server: RunningServer
  outDir: string
  close(): Promise<void>
}

export async function buildHarness(): Promise<Harness> {
  const outDir = await mkdtemp(join(tmpdir(), 'quillmere-preview-page-'))
  await build({
    root: PAGE_ROOT,
    configFile: false,
    base: '/',
    logLevel: 'error',
    plugins: [vue()],
    build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 1 << 20 },
  })
  const server = await serveDist(outDir)
  return {
    server,
    outDir,
    close: async () => {
      await server.close()
      await rm(outDir, { recursive: true, force: true })
    },
  }
}

/** Opens the test page in English, signed in to the service. */
export async function openHarness(page: Page, harness: Harness, service: RunningService, locale = 'en'): Promise<void> {
  await page.goto(harness.server.url + SEED_PATH)
  await page.evaluate(
    ([url, lang]) => {
      localStorage.setItem('apiBaseUrl', url)
      localStorage.setItem('locale', lang)
    },
    [service.url, locale],
  )
  await page.goto(harness.server.url + '/')
  await page.waitForFunction(() => 'harness' in window || '__harness' in window)
  await page.evaluate(
    ([user, password]) =>
      (window as unknown as { __harness: { signIn(u: string, p: string): Promise<void> } }).__harness.signIn(user, password),
    [service.username, service.password],
  )
}
