// Search view benchmark (not a test: it prints figures, nothing fails on them).
//
// Runs the built UI (ui/dist) in Debian's Chromium (playwright-core) against a real
// quillmere-service indexing the benchmark tree of bench/service (about 1,000,000 entries), and
// measures:
//   - keystroke to rows painted: a scripted typing run (one key every --delay ms) into the query
//     box; for each key press, the time until the table has been painted with the answer to that
//     text or a later one (the throttle may fold a keystroke into the next request), p50 and p95;
//   - next to it, the service's own time for the same requests: each search body and icon batch
//     the page sent, posted again from node one after another (HTTP round trip on loopback); per
//     key press the service's time is that of the search that answered it plus its icon batch,
//     and the UI's share is what remains of the key press's time (also given: the time with no
//     request of the page in flight, which leaves out waits on the service and the network);
//     the same requests also timed in the page, which adds the browser's own network work;
//   - the time to render a 1000-row page: from the answer's arrival to the rows painted, icons off
//     (the table alone) and on (with the icon batch, whose time in the page is shown apart),
//     median of several queries.
// "Painted" is when the first frame after the table's body changed (rows, their text or their
// attributes such as an icon's address) has been rendered: the animation-frame callback runs
// just before that frame's style, layout and paint, and a message posted from it is delivered
// right after them (waiting for a second frame instead would add up to a whole frame). A key press whose answers leave the body as it was
// (the same rows again, or no rows after no rows) paints nothing and is counted apart.
// Usage: node bench/ui/search.mjs --service BIN --tree DIR [--delay MS] [--dist DIR] [--render-only]
import { createRequire } from 'node:module'
import { createServer } from 'node:http'
import { spawn } from 'node:child_process'
import { mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { extname, join, normalize, sep } from 'node:path'
import { fileURLToPath } from 'node:url'
import { randomBytes } from 'node:crypto'

const root = fileURLToPath(new URL('../..', import.meta.url))
const require = createRequire(join(root, 'ui/package.json'))
const { chromium } = require('playwright-core')

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`)
  return i > 0 ? process.argv[i + 1] : fallback
}
const SERVICE = arg('service')
const TREE = arg('tree')
const DELAY = Number(arg('delay', 120))
const dist = arg('dist', join(root, 'ui/dist'))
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

async function postIcons(url, batch) {
  const response = await fetch(`${url}/api/icons_vec`, { method: 'POST', headers: batch.headers, body: JSON.stringify(batch.body) })
  return response.json()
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
      const entry = { body: JSON.parse(init.body), headers: Object.fromEntries(new Headers(init.headers)), start: performance.now(), end: null }
      log.icons.push(entry)
      const response = await original(input, init)
      await response.clone().text()
      entry.end = performance.now()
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
    const body = document.querySelector('.results-table tbody')
    const total = document.querySelector('.search-footer .total')
    if (!body || !total) return void setTimeout(watch, 50)
    const observer = new MutationObserver(() => {
      const changed = performance.now()
      requestAnimationFrame(() => {
        const channel = new MessageChannel()
        channel.port1.onmessage = () => log.paints.push({ changed, painted: performance.now() })
        channel.port2.postMessage(null)
      })
    })
    observer.observe(body, { childList: true, subtree: true, characterData: true, attributes: true })
  }
  document.addEventListener('DOMContentLoaded', watch)
}

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
}
const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : "n/a")

const norm = (text) => text.trim().replace(/\s+/g, ' ')

/** Length of the union of the intervals [start, end], clipped to [from, to]. */
function coveredTime(intervals, from, to) {
  const clipped = intervals
    .map(({ start, end }) => [Math.max(start, from), Math.min(end ?? to, to)])
    .filter(([a, b]) => b > a)
    .sort((x, y) => x[0] - y[0])
  let total = 0
  let reach = from
  for (const [a, b] of clipped) {
    if (b <= reach) continue
    total += b - Math.max(a, reach)
    reach = b
  }
  return total
}

/**
 * For each key press: the first paint after an answer to its text or a later text of the same
 * typed word arrived. The paint must come before the next request starts (a request after an
 * answer starts only once that answer has been shown) and before the word is cleared; otherwise
 * that answer changed nothing on screen and the key press is counted as unpainted.
 * Returns per key press { latency, answer (the search request), waiting (time with a request of
 * the page in flight) } and the unpainted count.
 */
function keystrokeLatencies(log) {
  const measured = []
  let unpainted = 0
  const fetches = [...log.requests, ...log.icons]
  for (const word of log.words) {
    const keys = log.keys.filter((k) => k.text !== null && k.t >= word.start && k.t < word.cleared)
    keys.forEach((key, i) => {
      const later = new Set(keys.slice(i).map((k) => norm(k.text)))
      const answers = log.requests.filter((r) => r.start >= key.t && r.end !== null && r.end < word.cleared && later.has(norm(r.body.search_content.replaceAll('<and>', ' '))))
      if (answers.length === 0) return void unpainted++
      const answer = answers.reduce((a, b) => (b.end < a.end ? b : a))
      const nextStart = Math.min(word.cleared, ...log.requests.filter((r) => r.start > answer.end).map((r) => r.start))
      const paint = log.paints.find((p) => p.changed >= answer.end && p.changed < nextStart)
      if (!paint) return void unpainted++
      measured.push({ latency: paint.painted - key.t, answer, waiting: coveredTime(fetches, key.t, paint.painted) })
    })
  }
  return { measured, unpainted }
}

/** The icon batches the page sent for the answer of `request` (between its arrival and the next request). */
function iconsOf(log, request) {
  const next = Math.min(...log.requests.filter((r) => r.start > request.end).map((r) => r.start))
  return log.icons.filter((i) => i.start >= request.end && i.start < next)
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
    const words = []
    for (const text of renderOnly ? [] : TYPED) {
      await box.fill('')
      await page.waitForTimeout(300)
      const start = await page.evaluate(() => performance.now())
      await box.pressSequentially(text, { delay: DELAY })
      await page.waitForTimeout(1500)
      words.push({ start, cleared: await page.evaluate(() => performance.now()) })
    }
    const log = { ...(await page.evaluate(() => window.__bench)), words }
    await context.close()
    const { measured, unpainted } = keystrokeLatencies(log)
    const latencies = measured.map((m) => m.latency)
    const inPage = log.requests.filter((r) => r.end !== null).map((r) => r.end - r.start)
    const iconsInPage = log.icons.filter((r) => r.end !== null).map((r) => r.end - r.start)
    // The service's own time for every request the page sent, one after another from node.
    const timed = async (post) => {
      const t0 = performance.now()
      await post()
      return performance.now() - t0
    }
    for (const request of log.requests) request.service = await timed(() => postSearch(service.url, service.token, request.body))
    for (const batch of log.icons) batch.service = await timed(() => postIcons(service.url, batch))
    const serviceTimes = log.requests.map((r) => r.service)
    const iconServiceTimes = log.icons.map((r) => r.service)
    const serviceOf = (m) => m.answer.service + iconsOf(log, m.answer).reduce((sum, i) => sum + i.service, 0)
    const uiShare = measured.map((m) => m.latency - serviceOf(m))
    const idleShare = measured.map((m) => m.latency - m.waiting)

    // 1000-row pages.
    const render = {}
    // The table tells its row count (it renders only the rows in the window); a table that does
    // not has every row in its body.
    const rowCount = (n) => {
      const told = document.querySelector('.results-table table[aria-rowcount]')?.getAttribute('aria-rowcount')
      return told !== undefined ? told === String(n + 1) : document.querySelectorAll('.results-table tbody tr').length === n
    }
    for (const icons of ['false', 'true']) {
      const { context: c, page: p } = await open({ pageSizePref: '1000', loadIcons: icons })
      const times = []
      const iconTimes = []
      for (const query of RENDER_QUERIES) {
        await p.evaluate(() => {
          window.__bench.requests.length = 0
          window.__bench.paints.length = 0
          window.__bench.icons.length = 0
        })
        await p.getByRole('textbox', { name: 'Search Content' }).fill(query)
        await p.waitForFunction(rowCount, 1000)
        await p.waitForTimeout(300)
        await p.getByRole('textbox', { name: 'Search Content' }).fill('')
        await p.waitForFunction(rowCount, 0)
        const l = await p.evaluate(() => window.__bench)
        const answer = l.requests.filter((r) => r.end !== null).at(-1)
        const paint = l.paints.find((x) => x.changed >= answer.end)
        if (paint) times.push(paint.painted - answer.end)
        const batches = l.icons.filter((i) => i.start >= answer.end && i.end !== null)
        if (paint) iconTimes.push(coveredTime(batches, answer.end, paint.painted))
      }
      render[icons] = { times, iconTimes }
      await c.close()
    }

    console.log(`Search view in Chromium against quillmere-service; tree ${TREE} (${service.ready})`)
    console.log(`machine: ${(await readFile('/proc/loadavg', 'utf8')).split(' ').slice(0, 3).join(' ')} load average at end`)
    if (!renderOnly) {
      console.log(`typing run: ${TYPED.map((t) => JSON.stringify(t)).join(', ')}, one key every ${DELAY} ms, icons on, page size 10`)
      const p = (values) => `p50 ${ms(quantile(values, 0.5))}, p95 ${ms(quantile(values, 0.95))}`
      console.log(`  keystrokes timed: ${latencies.length} of ${log.keys.filter((k) => k.text !== null).length} (${unpainted} left the table as it was); requests sent: ${log.requests.length}, icon batches: ${log.icons.length}`)
      console.log(`  keystroke to rows painted:             ${p(latencies)}`)
      console.log(`  service, same requests (from node):    ${p(measured.map(serviceOf))}  (search ${p(serviceTimes)}; icon batch ${p(iconServiceTimes)})`)
      console.log(`  difference (the UI's share):           ${p(uiShare)}`)
      console.log(`  with no request in flight in the page: ${p(idleShare)}`)
      console.log(`  in the page: search fetch ${p(inPage)}; icon batch fetch ${p(iconsInPage)}`)
    }
    for (const [icons, { times, iconTimes }] of Object.entries(render)) {
      const rest = times.map((t, i) => t - iconTimes[i])
      const batch = icons === 'true' ? `; icon batch in flight ${ms(quantile(iconTimes, 0.5))}, the rest ${ms(quantile(rest, 0.5))}` : ''
      console.log(`1000-row page, answer to rows painted, icons ${icons === 'true' ? 'on ' : 'off'}: median ${ms(quantile(times, 0.5))}, max ${ms(Math.max(...times))} over ${times.length} queries${batch}`)
    }
  } finally {
    await browser.close()
    service.child.kill('SIGTERM')
    app.close()
    await rm(work, { recursive: true, force: true })
  }
}

await main()
