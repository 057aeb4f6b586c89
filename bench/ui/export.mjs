#!/usr/bin/env node
// Export benchmark: a 100,000-row result set exported through the UI's export control (pages of
// 1000, one after another, lines collected, one file offered) against the same page requests
// made by plain fetch() in the same page without the client; peak JS heap of the page during the
// export; and the size of every lazily loaded viewer chunk of the preview.
//
//   node bench/ui/export.mjs            (QUILLMERE_SERVICE_BIN, QUILLMERE_CHROMIUM, EXPORT_ROWS)
//
// Everything runs on loopback ports chosen at run time; the tree lives in a temporary folder.
import { spawn } from 'node:child_process'
import { createServer } from 'node:http'
import { mkdtemp, mkdir, readFile, readdir, rm, stat, writeFile } from 'node:fs/promises'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { extname, join, normalize, resolve, sep } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'
import { gzipSync } from 'node:zlib'

const HERE = fileURLToPath(new URL('.', import.meta.url))
const UI = resolve(HERE, '../../ui')
const uiRequire = createRequire(join(UI, 'package.json'))
const load = (name) => import(pathToFileURL(uiRequire.resolve(name)).href)

const ROWS = Number(process.env.EXPORT_ROWS ?? 100_000)
const SERVICE_BIN = resolve(process.env.QUILLMERE_SERVICE_BIN ?? join(UI, '../build/quillmere-service'))
const CHROMIUM = process.env.QUILLMERE_CHROMIUM ?? '/usr/bin/chromium'

async function makeTree(root) {
  const perDir = 1000
  for (let d = 0; d * perDir < ROWS; d++) {
    const dir = join(root, `d${String(d).padStart(3, '0')}`)
    await mkdir(dir, { recursive: true })
    const writes = []
    for (let i = d * perDir; i < Math.min(ROWS, (d + 1) * perDir); i++) {
      writes.push(writeFile(join(dir, `bench-${String(i).padStart(6, '0')}.txt`), 'x'))
    }
    await Promise.all(writes)
  }
}

async function startService(dir, root) {
  const config = {
    server_name: 'bench',
    username: 'bench',
    password: 'bench password',
    last_password_change: 0,
    port_https: 0,
    port_http: 0,
    drive_list: [root],
    open_link_after_boot: false,
    max_batch: 10,
    listen_address: '127.0.0.1',
    login_free_attempts: 1000,
  }
  const configPath = join(dir, 'config.json')
  await writeFile(configPath, JSON.stringify(config))
  const child = spawn(SERVICE_BIN, ['--config', configPath], { stdio: ['ignore', 'pipe', 'pipe'] })
  let output = ''
  child.stdout.setEncoding('utf8').on('data', (c) => (output += c))
  child.stderr.setEncoding('utf8').on('data', (c) => (output += c))
  const url = await new Promise((done, fail) => {
    const timer = setInterval(() => {
      const m = /listening on (http:\/\/\S+)/.exec(output)
      if (m) {
        clearInterval(timer)
        done(m[1])
      }
    }, 50)
    child.once('exit', (code) => {
      clearInterval(timer)
      fail(new Error(`service exited with ${code}:\n${output}`))
    })
  })
  return { url, username: config.username, password: config.password, stop: () => child.kill('SIGTERM') }
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.mjs': 'text/javascript' }

function serve(dist) {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname)
    let file = normalize(join(dist, path))
    if (!file.startsWith(dist + sep) || !(await stat(file).catch(() => null))?.isFile()) file = join(dist, 'index.html')
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' })
    res.end(await readFile(file))
  })
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done({ url: `http://127.0.0.1:${server.address().port}`, server })))
}

async function buildPage(outDir) {
  const [{ build }, { default: vue }] = await Promise.all([load('vite'), load('@vitejs/plugin-vue')])
  await build({
    root: join(UI, 'tests-e2e/previewPage'),
    configFile: false,
    base: '/',
    logLevel: 'error',
    plugins: [vue()],
    build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 1 << 20 },
  })
}

const VIEWER_CHUNKS = [
  ['PDF (pdfjs-dist)', /^pdf-/],
  ['PDF worker', /^pdf\.worker/],
  ['word-processor (docx-preview)', /^docx-preview/],
  ['presentation (pptx-preview)', /^pptx-preview/],
  ['spreadsheet (read-excel-file)', /^browser-/],
  ['CSV (papaparse)', /^papaparse/],
  ['Markdown (marked)', /^marked/],
  ['highlighter core', /^(core|engine-javascript)-/],
  ['document renderers glue', /^documents-/],
]

async function chunkReport(assets) {
  const files = await readdir(assets)
  const rows = []
  for (const [label, pattern] of VIEWER_CHUNKS) {
    for (const f of files.filter((n) => pattern.test(n))) {
      const bytes = await readFile(join(assets, f))
      rows.push({ viewer: label, file: f, kB: +(bytes.length / 1024).toFixed(1), gzip_kB: +(gzipSync(bytes).length / 1024).toFixed(1) })
    }
  }
  const languages = []
  for (const f of files.filter((n) => n.endsWith('.js'))) {
    const text = await readFile(join(assets, f), 'utf8')
    if (/"scopeName"\s*:|scopeName:"/.test(text) && !rows.some((r) => r.file === f)) languages.push(Buffer.byteLength(text))
  }
  return { rows, languages }
}

async function main() {
  const dir = await mkdtemp(join(tmpdir(), 'quillmere-export-bench-'))
  const root = join(dir, 'root')
  const dist = join(dir, 'dist')
  let service
  let browser
  let http
  try {
    console.log(`export benchmark: ${ROWS} files, service ${SERVICE_BIN}, browser ${CHROMIUM}`)
    await Promise.all([makeTree(root), buildPage(dist)])
    service = await startService(dir, root)
    http = await serve(dist)
    const playwright = await load('playwright-core')
    const chromium = playwright.chromium ?? playwright.default.chromium
    browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox', '--disable-gpu'] })
    const page = await browser.newPage()
    await page.goto(http.url + '/')
    await page.evaluate((url) => localStorage.setItem('apiBaseUrl', url), service.url)
    await page.goto(http.url + '/')
    await page.waitForFunction(() => '__harness' in window)
    await page.evaluate(([u, p]) => window.__harness.signIn(u, p), [service.username, service.password])
    // Wait until the index holds every file.
    let total = 0
    for (let i = 0; i < 600 && total < ROWS; i++) {
      total = await page.evaluate(() => window.__harness.search('bench-', ''))
      if (total < ROWS) await new Promise((r) => setTimeout(r, 500))
    }
    console.log(`result set: ${total} rows`)

    const cdp = await page.context().newCDPSession(page)
    await cdp.send('Performance.enable')
    const heap = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'JSHeapUsedSize').value
    await cdp.send('HeapProfiler.collectGarbage')
    const baseline = await heap()
    let peak = baseline
    let sampling = true
    const sampler = (async () => {
      while (sampling) {
        peak = Math.max(peak, await heap())
        await new Promise((r) => setTimeout(r, 50))
      }
    })()

    let pagesDone = 0
    page.on('requestfinished', (request) => {
      if (request.url().endsWith('/api/search') && ++pagesDone % 20 === 0) console.log(`  ${pagesDone} pages fetched`)
    })
    const downloading = page.waitForEvent('download', { timeout: 600_000 })
    const started = performance.now()
    await page.getByRole('button', { name: 'Export', exact: true }).click()
    const download = await downloading
    const exportMs = performance.now() - started
    sampling = false
    await sampler
    const saved = join(dir, 'export.tsv')
    await download.saveAs(saved)
    const fileBytes = (await stat(saved)).size

    const rawMs = await page.evaluate(
      async ([url, token, count]) => {
        const t0 = performance.now()
        for (let start = 0; start < count; start += 1000) {
          const body = {
            search_content: 'bench-', mode: 'wildcard', case_sensitive: false, search_by: 'name',
            sort_by: 'modified', sort_asc: false, content_plugin: [''], kind: 0,
            start, end: Math.min(start + 999, count - 1),
          }
          const r = await fetch(url + '/api/search', {
            method: 'POST',
            headers: { Authorization: token, 'Content-Type': 'application/json' },
            body: JSON.stringify(body),
          })
          await r.json()
        }
        return performance.now() - t0
      },
      [service.url, await page.evaluate(() => sessionStorage.getItem('access_token')), total],
    )
    const pages = Math.ceil(total / 1000)
    console.log(`export through the client: ${exportMs.toFixed(0)} ms for ${pages} pages, file ${(fileBytes / 1048576).toFixed(2)} MiB`)
    console.log(`the same ${pages} page requests with plain fetch(): ${rawMs.toFixed(0)} ms`)
    console.log(`ratio client / plain: ${(exportMs / rawMs).toFixed(2)}`)
    console.log(
      `page JS heap: ${(baseline / 1048576).toFixed(1)} MiB before, peak ${(peak / 1048576).toFixed(1)} MiB during the export (+${((peak - baseline) / 1048576).toFixed(1)} MiB)`,
    )

    const { rows, languages } = await chunkReport(join(dist, 'assets'))
    console.log('lazily loaded viewer chunks (kB raw / gzip):')
    console.table(rows)
    const langTotal = languages.reduce((a, b) => a + b, 0)
    console.log(`highlighter grammars: ${languages.length} chunks, ${(langTotal / 1024).toFixed(0)} kB raw in all, loaded one by one on demand`)
  } finally {
    await browser?.close()
    http?.server.close()
    service?.stop()
    await rm(dir, { recursive: true, force: true })
  }
}

await main()
