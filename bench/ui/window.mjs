// Result-window benchmark (not a test: it prints figures, nothing fails on them).
//
// Builds a small page around the real result-window composable and position bar (ui/search), with a
// 10-row table over a result set of 1,000,000 rows whose windows are answered from memory after one
// macrotask, as a service answer would arrive. In Debian's Chromium (playwright-core) the mouse grabs
// the bar's thumb and drags it from the top to the bottom in small steps, then lets go. Measured:
//   - windowed requests sent while dragging, per second, and the most in any 100 ms,
//   - the longest frame while dragging: the longest gap between animation frames in the page, and the
//     longest main-thread task in a Chromium performance trace of the drag.
// Usage: node bench/ui/window.mjs [--total N] [--seconds S]
import { createRequire } from 'node:module'
import { createServer } from 'node:http'
import { mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { extname, join, normalize, sep } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = fileURLToPath(new URL('../..', import.meta.url))
const ui = join(root, 'ui')
const require = createRequire(join(ui, 'package.json'))
const { chromium } = require('playwright-core')
const { build } = await import(require.resolve('vite'))
const vue = (await import(require.resolve('@vitejs/plugin-vue'))).default

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`)
  return i > 0 ? Number(process.argv[i + 1]) : fallback
}
const TOTAL = arg('total', 1_000_000)
const SECONDS = arg('seconds', 3)
const TRACE = !process.argv.includes('--no-trace')

const HARNESS_MAIN = `
import { createApp, defineComponent, h, ref } from 'vue'
import PositionScrollbar from '@search/PositionScrollbar.vue'
import { NAME_SEARCH_WINDOW, measureTableBody, useResultWindow } from '@search/useResultWindow'

const TOTAL = ${TOTAL}
const log = (window.__requests = [])
const Harness = defineComponent({
  setup() {
    const total = ref(TOTAL)
    const pageSize = ref(10)
    const currentPage = ref(1)
    const rows = ref([])
    const table = ref(null)
    const fill = (start) => (rows.value = Array.from({ length: Math.min(10, TOTAL - start) }, (_, i) => start + i))
    const win = useResultWindow({
      variant: NAME_SEARCH_WINDOW, total, pageSize, currentPage, rows, isPageSelection: ref(false),
      requestWindow: (start) => {
        log.push([performance.now(), start])
        setTimeout(() => fill(start), 0)
      },
      measure: () => measureTableBody(table.value, rows.value.length > 0),
    })
    fill(0)
    return () => h('div', { style: 'position: relative; width: 800px; font: 14px sans-serif' }, [
      h('table', { ref: table, style: 'width: 100%; border-collapse: collapse' }, [
        h('thead', h('tr', [h('th', { style: 'height: 40px' }, 'Name'), h('th', 'Page')])),
        h('tbody', rows.value.map((r) => h('tr', { key: r, style: 'height: 40px' }, [h('td', 'file-' + r + '.txt'), h('td', String(currentPage.value))]))),
      ]),
      win.isBarShown.value ? h(PositionScrollbar, {
        top: win.barTop.value, height: win.barHeight.value, stripHeight: win.barStripHeight.value,
        width: win.barWidth, target: win.barTarget.value, onScroll: win.onBarScroll, onUnmoved: win.onBarUnmoved,
      }) : null,
    ])
  },
})
createApp(Harness).mount('#app')
`

async function buildHarness(dir) {
  await writeFile(join(dir, 'index.html'), '<!doctype html><html><body><div id="app"></div><script type="module" src="/main.ts"></script></body></html>')
  await writeFile(join(dir, 'main.ts'), HARNESS_MAIN)
  await build({
    root: dir,
    configFile: false,
    logLevel: 'error',
    plugins: [vue()],
    resolve: { alias: { '@search': join(ui, 'search'), vue: require.resolve('vue/dist/vue.runtime.esm-bundler.js') } },
    build: { outDir: join(dir, 'dist'), emptyOutDir: true },
  })
  return join(dir, 'dist')
}

function serve(dist) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' }
  const server = createServer(async (req, res) => {
    let file = normalize(join(dist, new URL(req.url, 'http://x').pathname))
    if (!file.startsWith(dist + sep) || !(await stat(file).then((s) => s.isFile(), () => false))) file = join(dist, 'index.html')
    res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' })
    res.end(await readFile(file))
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)))
}

async function main() {
  const dir = await mkdtemp(join(tmpdir(), 'quillmere-window-bench-'))
  const server = await serve(await buildHarness(dir))
  const browser = await chromium.launch({
    executablePath: process.env.QUILLMERE_CHROMIUM ?? '/usr/bin/chromium',
    // Headless by our own switch: Playwright's headless mode also hides every scrollbar, and the
    // drag needs the bar's thumb.
    headless: false,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  })
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 700 } })
    await page.goto(`http://127.0.0.1:${server.address().port}/`)
    const bar = page.getByTestId('position-scrollbar')
    await bar.waitFor()
    await page.waitForTimeout(300)
    const box = await bar.boundingBox()
    const x = box.x + box.width / 2
    // Frames: the gap between animation frames, recorded from just before the drag.
    await page.evaluate(() => {
      window.__frames = []
      let last = performance.now()
      const tick = (t) => {
        window.__frames.push([t, t - last])
        last = t
        if (!window.__stopFrames) requestAnimationFrame(tick)
      }
      requestAnimationFrame(tick)
    })
    if (TRACE) await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] })
    const steps = Math.round(SECONDS * 60)
    await page.mouse.move(x, box.y + 6)
    const dragStart = await page.evaluate(() => performance.now())
    await page.mouse.down()
    for (let i = 1; i <= steps; i++) {
      await page.mouse.move(x, box.y + 6 + ((box.height - 12) * i) / steps)
      await page.waitForTimeout(1000 / 60)
    }
    await page.mouse.up()
    const dragEnd = await page.evaluate(() => performance.now())
    await page.waitForTimeout(1300)
    const trace = TRACE ? JSON.parse((await browser.stopTracing()).toString()) : { traceEvents: [] }
    const { requests, frames, start } = await page.evaluate(() => {
      window.__stopFrames = true
      return { requests: window.__requests, frames: window.__frames, start: document.querySelector('td')?.textContent }
    })

    const during = requests.filter(([t]) => t >= dragStart && t <= dragEnd)
    let busiest = 0
    for (const [t] of during) busiest = Math.max(busiest, during.filter(([u]) => u >= t && u < t + 100).length)
    const gaps = during.slice(1).map(([t], i) => t - during[i][0])
    const shortestGap = gaps.length ? Math.min(...gaps) : NaN
    const seconds = (dragEnd - dragStart) / 1000
    const dragFrames = frames.filter(([t]) => t >= dragStart && t <= dragEnd)
    const longestFrame = Math.max(...dragFrames.map(([, d]) => d))
    const tasks = trace.traceEvents.filter((e) => e.name === 'RunTask' && e.ph === 'X' && e.dur)
    const rendererPid = trace.traceEvents.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain')?.pid
    const mainTasks = tasks.filter((e) => e.pid === rendererPid && trace.traceEvents.some((n) => n.name === 'thread_name' && n.args?.name === 'CrRendererMain' && n.tid === e.tid && n.pid === e.pid))
    const longestTask = mainTasks.reduce((m, e) => Math.max(m, e.dur / 1000), 0)

    console.log(`result window drag benchmark: ${TOTAL.toLocaleString('en')} rows, page size 10, Chromium ${browser.version()}, headless, no GPU`)
    console.log(`  load average when done: ${(await import('node:os')).loadavg()[0].toFixed(1)} on ${(await import('node:os')).cpus().length} cores`)
    console.log(`  drag: ${steps} mouse moves over ${seconds.toFixed(2)} s, bar ${box.height.toFixed(0)} px high`)
    console.log(`  requests while dragging: ${during.length} (${(during.length / seconds).toFixed(1)} per second), at most ${busiest} in any 100 ms, shortest gap ${shortestGap.toFixed(1)} ms`)
    console.log(`  requests in all (drag end included): ${requests.length}; last window start ${requests.at(-1)?.[1]}; first row shown ${start}`)
    console.log(`  longest frame while dragging: ${longestFrame.toFixed(1)} ms between animation frames (${dragFrames.length} frames)`)
    console.log(`  longest renderer main-thread task in the trace: ${longestTask.toFixed(1)} ms (${mainTasks.length} tasks)`)
  } finally {
    await browser.close()
    server.close()
    await rm(dir, { recursive: true, force: true })
  }
}

await main()
