// Search view benchmark (not a test: it prints figures, nothing fails on them).
//
// Runs the built UI (ui/dist) in Debian's Chromium (playwright-core) against a real
// quillmere-service indexing the benchmark tree of bench/service (about 1,000,000 entries), and
// measures:
//   - keystroke to rows painted: a scripted typing run (one key every --delay ms) into the query
//     box; for each key press, the time until the table has been painted with the answer to that
//     text or a later one (the throttle may fold a keystroke into the next request), p50 and p95;
//   - next to it, the service's own time for the same request bodies, posted again from node one
//     after another (HTTP round trip on loopback, p50 and p95), and the in-page request time;
//   - the time to render a 1000-row page: from the answer's arrival to the rows painted, icons off
//     (the table alone) and on (with the icon batch), median of several queries.
// "Painted" is two animation frames after the table's body changed.
// Usage: node bench/ui/search.mjs --service BIN --tree DIR [--delay MS]
import { createRequire } from 'node:module'
import { createServer } from 'node:http'
import { spawn } from 'node:child_process'
import { mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { extname, join, normalize, sep } from 'node:path'
import { fileURLToPath } from 'node:url'
import { randomBytes } from 'node:crypto'

const root = fileURLToPath(new URL('../..', import.meta.url))
const dist = join(root, 'ui/dist')
const require = createRequire(join(root, 'ui/package.json'))
const { chromium } = require('playwright-core')

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`)
  return i > 0 ? process.argv[i + 1] : fallback
}
const SERVICE = arg('service')
const TREE = arg('tree')
const DELAY = Number(arg('delay', 120))
const TYPED = ['report', 'budget chart', 'zanzibarite', 'house_index', '报告']
const RENDER_QUERIES = ['report', 'budget', 'chart', 'house', 'memo', 'notes', 'plan']

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.wasm': 'application/wasm' }
function serveDist() {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname)
    let file = normalize(join(dist, path))
    if (!file.startsWith(dist + sep) || !(await stat(file).then((s) => s.isFile(), () => false))) file = join(dist, 'index.html')
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' })
    res.end(await readFile(file))
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)))
}

async function startService(work) {
  const password = randomBytes(12).toString('base64url')
  const config = join(work, 'config.json')
  await writeFile(
    config,
    JSON.stringify({ server_name: 'local', username: 'bench', password, port_https: 0, port_http: 0, drive_list: [TREE], open_link_after_boot: false, listen_address: '127.0.0.1' }),
  )
  const child = spawn(SERVICE, ['--config', config], { stdio: ['ignore', 'pipe', 'pipe'] })
  let output = ''
  child.stdout.setEncoding('utf8').on('data', (c) => (output += c))
  child.stderr.setEncoding('utf8').on('data', (c) => (output += c))
  const url = await new Promise((resolve, reject) => {
    const timer = setInterval(() => {
      const listening = /listening on (http:\/\/\S+)/.exec(output)
      if (listening && /index ready:/.test(output)) {
        clearInterval(timer)
        resolve(listening[1])
      }
      if (child.exitCode !== null) {
        clearInterval(timer)
        reject(new Error(`quillmere-service stopped:\n${output}`))
      }
    }, 100)
  })
  const login = await fetch(`${url}/api/login`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ username: 'bench', password }) })
  const { access_token: token } = await login.json()
  // The index snapshot is published right after "index ready"; wait until searches see it.
  for (let i = 0; i < 200; i++) {
    const probe = await postSearch(url, token, { search_content: 'report', start: 0, end: 0 })
    if (probe.total > 0) break
    await new Promise((r) => setTimeout(r, 50))
  }
  return { url, token, child, ready: /index ready: .*/.exec(output)?.[0] ?? '' }
}

async function postSearch(url, token, body) {
  const response = await fetch(`${url}/api/search`, { method: 'POST', headers: { Authorization: token, 'Content-Type': 'application/json' }, body: JSON.stringify(body) })
  return response.json()
}

// In the page: search requests with their text and times, key presses, and table paints.
function instrument() {
  const log = (window.__bench = { requests: [], keys: [], paints: [], icons: [] })
  const original = window.fetch
  window.fetch = async (input, init) => {
    const url = typeof input === 'string' ? input : input.url
    if (url.endsWith('/api/icons_vec')) {
      const t0 = performance.now()
      const response = await original(input, init)
      await response.clone().text()
      log.icons.push(performance.now() - t0)
      return response
    }
    if (!url.endsWith('/api/search')) return original(input, init)
    const entry = { body: JSON.parse(init.body), start: performance.now(), end: null }
    log.requests.push(entry)
    const response = await original(input, init)
    const clone = response.clone()
    await clone.text()
    entry.end = performance.now()
    return response
  }
  document.addEventListener('keydown', (e) => log.keys.push({ key: e.key, t: performance.now(), text: null }), true)
  document.addEventListener('input', (e) => {
    const last = log.keys.at(-1)
    if (last && e.target?.getAttribute?.('aria-label') === 'Search Content') last.text = e.target.value
  }, true)
  const watch = () => {
    const body = document.querySelector('.results-table .el-table__body-wrapper')
    const total = document.querySelector('.search-footer .total')
    if (!body || !total) return void setTimeout(watch, 50)
    const observer = new MutationObserver(() => {
      const changed = performance.now()
      requestAnimationFrame(() => requestAnimationFrame(() => log.paints.push({ changed, painted: performance.now() })))
    })
    observer.observe(body, { childList: true, subtree: true, characterData: true })
  }
  document.addEventListener('DOMContentLoaded', watch)
}

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
}
const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : "n/a")

const norm = (text) => text.trim().replace(/\s+/g, ' ')

/** For each key press: the first paint after an answer to its text or a later one arrived. */
function keystrokeLatencies(log) {
  const out = []
  const keys = log.keys.filter((k) => k.text !== null)
  keys.forEach((key, i) => {
    const later = new Set(keys.slice(i).map((k) => norm(k.text)))
    const answers = log.requests.filter((r) => r.start >= key.t && r.end !== null && later.has(norm(r.body.search_content.replaceAll('<and>', ' '))))
    if (answers.length === 0) return
    const arrived = Math.min(...answers.map((r) => r.end))
    const paint = log.paints.find((p) => p.changed >= arrived)
    if (paint) out.push(paint.painted - key.t)
  })
  return out
}

async function main() {
  if (!SERVICE || !TREE) throw new Error('usage: search.mjs --service BIN --tree DIR [--delay MS]')
  const work = await mkdtemp(join(tmpdir(), 'quillmere-bench-search-'))
  const app = await serveDist()
  const appUrl = `http://127.0.0.1:${app.address().port}`
  const service = await startService(work)
  const browser = await chromium.launch({
    executablePath: process.env.QUILLMERE_CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    headless: true,
  })
  try {
    const open = async (storage) => {
      const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } })
      const page = await context.newPage()
      await page.addInitScript(instrument)
      await page.goto(`${appUrl}/login`)
      await page.evaluate(
        ({ url, token, storage }) => {
          localStorage.clear()
          Object.entries({ apiBaseUrl: url, locale: 'en', [`agreement_accepted_${url}`]: 'true', ...storage }).forEach(([k, v]) => localStorage.setItem(k, v))
          sessionStorage.setItem('access_token', token)
        },
        { url: service.url, token: service.token, storage },
      )
      await page.goto(`${appUrl}/search`)
      await page.getByRole('textbox', { name: 'Search Content' }).waitFor()
      return { context, page }
    }

    const renderOnly = process.argv.includes('--render-only')
    // Keystroke to rows painted.
    const { context, page } = await open({})
    const box = page.getByRole('textbox', { name: 'Search Content' })
    for (const text of renderOnly ? [] : TYPED) {
      await box.fill('')
      await page.waitForTimeout(300)
      await box.pressSequentially(text, { delay: DELAY })
      await page.waitForTimeout(1500)
    }
    const log = await page.evaluate(() => window.__bench)
    await context.close()
    const latencies = keystrokeLatencies(log)
    const inPage = log.requests.filter((r) => r.end !== null).map((r) => r.end - r.start)
    const serviceTimes = []
    for (const request of log.requests) {
      const t0 = performance.now()
      await postSearch(service.url, service.token, request.body)
      serviceTimes.push(performance.now() - t0)
    }

    // 1000-row pages.
    const render = {}
    for (const icons of ['false', 'true']) {
      const { context: c, page: p } = await open({ pageSizePref: '1000', loadIcons: icons })
      const times = []
      for (const query of RENDER_QUERIES) {
        await p.evaluate(() => {
          window.__bench.requests.length = 0
          window.__bench.paints.length = 0
        })
        await p.getByRole('textbox', { name: 'Search Content' }).fill(query)
        await p.waitForFunction(() => document.querySelectorAll('.results-table .el-table__body tr.el-table__row').length === 1000)
        await p.waitForTimeout(300)
        await p.getByRole('textbox', { name: 'Search Content' }).fill('')
        await p.waitForFunction(() => document.querySelectorAll('.results-table .el-table__body tr.el-table__row').length === 0)
        const l = await p.evaluate(() => window.__bench)
        const answer = l.requests.filter((r) => r.end !== null).at(-1)
        const paint = l.paints.find((x) => x.changed >= answer.end)
        if (paint) times.push(paint.painted - answer.end)
      }
      render[icons] = times
      await c.close()
    }

    console.log(`Search view in Chromium against quillmere-service; tree ${TREE} (${service.ready})`)
    console.log(`machine: ${(await readFile('/proc/loadavg', 'utf8')).split(' ').slice(0, 3).join(' ')} load average at end`)
    console.log(`typing run: ${TYPED.map((t) => JSON.stringify(t)).join(', ')}, one key every ${DELAY} ms, icons on, page size 10`)
    console.log(`  keystrokes measured: ${latencies.length} of ${log.keys.filter((k) => k.text !== null).length}; requests sent: ${log.requests.length}`)
    console.log(`  keystroke to rows painted:      p50 ${ms(quantile(latencies, 0.5))}, p95 ${ms(quantile(latencies, 0.95))}`)
    console.log(`  request in the page (fetch):    p50 ${ms(quantile(inPage, 0.5))}, p95 ${ms(quantile(inPage, 0.95))}`)
    console.log(`  icon batch in the page (fetch): p50 ${ms(quantile(log.icons, 0.5))}, p95 ${ms(quantile(log.icons, 0.95))}`)
    console.log(`  same bodies posted from node:   p50 ${ms(quantile(serviceTimes, 0.5))}, p95 ${ms(quantile(serviceTimes, 0.95))}`)
    for (const [icons, times] of Object.entries(render)) {
      console.log(`1000-row page, answer to rows painted, icons ${icons === 'true' ? 'on ' : 'off'}: median ${ms(quantile(times, 0.5))}, max ${ms(Math.max(...times))} over ${times.length} queries`)
    }
  } finally {
    await browser.close()
    service.child.kill('SIGTERM')
    app.close()
    await rm(work, { recursive: true, force: true })
  }
}

await main()
