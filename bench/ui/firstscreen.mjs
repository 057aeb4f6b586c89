// First-screen benchmark of the user interface (not a test: it prints figures, nothing fails on them).
//
// Measures, on the built UI in ui/dist:
//   - the JS and CSS that Chromium fetches to show the login view (raw and brotli, quality 11),
//   - the whole ui/dist (raw and brotli), which is what the desktop host embeds,
//   - the time from the start of navigation to the login form painted, in Debian's Chromium
//     driven by playwright-core, cold (fresh browser context each run), median of several runs.
import { createRequire } from 'node:module'
import { createServer } from 'node:http'
import { readFile, readdir, stat } from 'node:fs/promises'
import { brotliCompressSync, constants as zlib } from 'node:zlib'
import { extname, join, normalize, relative, sep } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = fileURLToPath(new URL('../..', import.meta.url))
const dist = join(root, 'ui/dist')
const runs = Number(process.env.FIRSTSCREEN_RUNS ?? 9)
const require = createRequire(join(root, 'ui/package.json'))
const { chromium } = require('playwright-core')

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' }

const brotli = (buffer) =>
  brotliCompressSync(buffer, { params: { [zlib.BROTLI_PARAM_QUALITY]: 11, [zlib.BROTLI_PARAM_SIZE_HINT]: buffer.length } }).length
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`

async function walk(dir) {
  const files = []
  for (const entry of await readdir(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name)
    if (entry.isDirectory()) files.push(...(await walk(path)))
    else files.push(path)
  }
  return files
}

function serve() {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname)
    let file = normalize(join(dist, path))
    if (!file.startsWith(dist + sep) || !(await stat(file).then((s) => s.isFile(), () => false))) file = join(dist, 'index.html')
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' })
    res.end(await readFile(file))
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)))
}

// Records, inside the page, the moment the login form is first painted: the username field is
// in the document and laid out, then two animation frames have passed.
function markFormPainted() {
  const check = () => {
    const field = document.querySelector('input[name="username"]')
    if (!field || field.offsetParent === null) return false
    requestAnimationFrame(() => requestAnimationFrame(() => (window.__formPainted = performance.now())))
    return true
  }
  const observer = new MutationObserver(() => check() && observer.disconnect())
  document.addEventListener('DOMContentLoaded', () => check() || observer.observe(document.body, { childList: true, subtree: true }))
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const mid = sorted.length >> 1
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2
}

async function main() {
  try {
    await stat(join(dist, 'index.html'))
  } catch {
    console.error(`no built UI in ${dist}: run make build (or npm run build in ui/)`)
    process.exit(1)
  }
  const distFiles = await walk(dist)
  let distRaw = 0
  let distBr = 0
  for (const file of distFiles) {
    const data = await readFile(file)
    distRaw += data.length
    distBr += brotli(data)
  }

  const server = await serve()
  const origin = `http://127.0.0.1:${server.address().port}`
  // A stand-in that answers the version request like a running service (and nothing else), so
  // the login view settles as it does when its service is up: no scan, no agreement dialog.
  const service = await new Promise((resolve) => {
    const answer = createServer((req, res) => {
      const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': 'Authorization, x-proxy, Content-Type' }
      if (new URL(req.url, 'http://x').pathname === '/api/ver') {
        res.writeHead(200, { ...cors, 'Content-Type': 'application/json' })
        res.end('{"ver":"bench"}')
      } else {
        res.writeHead(404, cors)
        res.end()
      }
    })
    answer.listen(0, '127.0.0.1', () => resolve(answer))
  })
  const serviceUrl = `http://127.0.0.1:${service.address().port}`
  const browser = await chromium.launch({
    executablePath: process.env.QUILLMERE_CHROMIUM ?? '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  })
  const times = []
  let firstScreen = null
  for (let run = 0; run < runs; run++) {
    const context = await browser.newContext()
    await context.addInitScript(
      ([url]) => {
        localStorage.setItem('apiBaseUrl', url)
        localStorage.setItem('locale', 'en')
      },
      [serviceUrl],
    )
    await context.addInitScript(markFormPainted)
    const page = await context.newPage()
    const assets = new Set()
    page.on('requestfinished', (request) => {
      const url = new URL(request.url())
      if (url.origin === origin && /\.(js|css)$/.test(url.pathname)) assets.add(url.pathname)
    })
    await page.goto(origin + '/login')
    await page.waitForFunction(() => window.__formPainted !== undefined, null, { polling: 50 })
    times.push(await page.evaluate(() => window.__formPainted))
    if (firstScreen === null) firstScreen = [...assets].sort()
    await context.close()
  }
  await browser.close()
  server.close()
  service.close()

  const sizes = { js: { raw: 0, br: 0 }, css: { raw: 0, br: 0 } }
  const lines = []
  for (const path of firstScreen) {
    const data = await readFile(join(dist, path))
    const kind = path.endsWith('.css') ? 'css' : 'js'
    const br = brotli(data)
    sizes[kind].raw += data.length
    sizes[kind].br += br
    lines.push(`    ${relative('/', path)}: ${kb(data.length)} raw, ${kb(br)} brotli`)
  }
  console.log('UI first screen (the login view) in ui/dist:')
  console.log(lines.join('\n'))
  console.log(`  first-screen JS:  ${kb(sizes.js.raw)} raw, ${kb(sizes.js.br)} brotli-11`)
  console.log(`  first-screen CSS: ${kb(sizes.css.raw)} raw, ${kb(sizes.css.br)} brotli-11`)
  console.log(`  whole ui/dist (${distFiles.length} files): ${kb(distRaw)} raw, ${kb(distBr)} brotli-11`)
  console.log(
    `  navigation start to login form painted, Chromium headless, cold context, loopback static server: ` +
      `median ${median(times).toFixed(0)} ms over ${runs} runs (min ${Math.min(...times).toFixed(0)}, max ${Math.max(...times).toFixed(0)})`,
  )
}

main().catch((err) => {
  console.error(err)
  process.exit(1)
})
