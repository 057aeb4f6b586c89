/**
 * Discovery of the service by probing ports of the local machine with GET /api/ver.
 *
 * The scanner owns the scan state and its operations; the probe, the text lookup and the
 * sleep are passed in, so the loop runs the same under fake timers and fake probes as against
 * real ports. Ports are probed in batches of 100 at once; pause and cancel act between batches.
 */
import { reactive } from 'vue'
import { ServiceClient, TimeoutError } from './serviceClient'
import { errorText } from './session'

export const SCAN_STATUS = {
  IDLE: 'idle',
  SCANNING: 'scanning',
  PAUSED: 'paused',
  COMPLETED: 'completed',
  CANCELLED: 'cancelled',
} as const
export type ScanStatus = (typeof SCAN_STATUS)[keyof typeof SCAN_STATUS]

export interface ScanConfig {
  startPort: number
  endPort: number
  timeout: number
}

export const SCAN_CONFIG_KEY = 'scan_config'
export const DEFAULT_SCAN_CONFIG: Readonly<ScanConfig> = Object.freeze({ startPort: 80, endPort: 10000, timeout: 300 })
export const PORT_LIMITS = { min: 1, max: 65535 } as const
export const TIMEOUT_LIMITS = { min: 100, max: 5000, step: 50 } as const
export const BATCH_SIZE = 100
const PAUSE_POLL_MS = 100

/** The stored configuration laid over the defaults; text that is not JSON leaves the defaults. */
export function loadScanConfig(storage: Storage = localStorage): ScanConfig {
  const config: ScanConfig = { ...DEFAULT_SCAN_CONFIG }
  const text = storage.getItem(SCAN_CONFIG_KEY)
  if (text === null) return config
  try {
    const stored = JSON.parse(text) as Partial<ScanConfig> | null
    if (stored && typeof stored === 'object') {
      for (const field of ['startPort', 'endPort', 'timeout'] as const) {
        if (typeof stored[field] === 'number' && Number.isFinite(stored[field])) config[field] = stored[field]
      }
    }
  } catch (err) {
    console.error('Failed to load scan config:', err)
  }
  return config
}

export function saveScanConfig(config: ScanConfig, storage: Storage = localStorage): void {
  const { startPort, endPort, timeout } = config
  storage.setItem(SCAN_CONFIG_KEY, JSON.stringify({ startPort, endPort, timeout }))
}

export interface ScanFind {
  url: string
  version: string
}

/** Probes one port; resolves with the find, or null for anything that is not the service. */
export type PortProbe = (port: number, timeoutMs: number, signal: AbortSignal) => Promise<ScanFind | null>

export function candidateUrl(port: number): string {
  return `http://127.0.0.1:${port}`
}

/** The real probe: a 2xx answer in time whose body is a JSON object with a non-empty `ver`. */
export const probePort: PortProbe = async (port, timeoutMs, signal) => {
  const url = candidateUrl(port)
  try {
    const response = await new ServiceClient(url).send('/api/ver', { method: 'GET', timeoutMs, signal })
    if (!response.ok) return null
    const body: unknown = await response.json().catch(() => null)
    if (!body || typeof body !== 'object' || Array.isArray(body)) return null
    const ver = (body as { ver?: unknown }).ver
    if (typeof ver !== 'string' || ver === '') return null
    console.log('Found Quillmere service at port ' + port)
    return { url, version: ver }
  } catch (err) {
    if (!(err instanceof TimeoutError)) console.debug('Port ' + port + ': ' + errorText(err))
    return null
  }
}

export type Translate = (key: string, named?: Record<string, unknown>) => string

export interface ScannerDeps {
  probe?: PortProbe
  t: Translate
  /** Called once when a run fails with an error (the view shows its toast). */
  onError?: (err: unknown) => void
  sleep?: (ms: number) => Promise<void>
}

export interface ScanState {
  status: ScanStatus
  paused: boolean
  cancelled: boolean
  batchIndex: number
  showScanProgress: boolean
  scanProgress: number
  scanInfo: string
  foundPorts: ScanFind[]
  selectedPort: string
}

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms))

export function createPortScanner(deps: ScannerDeps) {
  const probe = deps.probe ?? probePort
  const sleep = deps.sleep ?? defaultSleep
  const { t } = deps
  const state = reactive<ScanState>({
    status: SCAN_STATUS.IDLE,
    paused: false,
    cancelled: false,
    batchIndex: 0,
    showScanProgress: false,
    scanProgress: 0,
    scanInfo: '',
    foundPorts: [],
    selectedPort: '',
  })

  // Each run has an id; a run that is no longer the current one stops touching the state.
  let currentRun = 0
  let runAbort: AbortController | null = null

  function summary(count: number): string {
    if (count === 0) return t('login.noServicesFound')
    if (count === 1) return t('login.oneServiceFound')
    return t('login.multipleServicesFound', { count })
  }

  async function scanLoop(run: number, config: ScanConfig, signal: AbortSignal): Promise<boolean> {
    const { startPort, endPort, timeout } = config
    const total = startPort > endPort ? 0 : endPort - startPort + 1
    let probed = BATCH_SIZE * state.batchIndex
    for (let offset = BATCH_SIZE * state.batchIndex; offset < total; offset += BATCH_SIZE) {
      while (state.paused) {
        await sleep(PAUSE_POLL_MS)
        if (run !== currentRun) return false
      }
      if (state.cancelled || run !== currentRun) break
      const count = Math.min(BATCH_SIZE, total - offset)
      state.batchIndex = Math.floor(offset / BATCH_SIZE)
      const ports = Array.from({ length: count }, (_, i) => startPort + offset + i)
      const results = await Promise.all(ports.map((port) => probe(port, timeout, signal).catch(() => null)))
      if (run !== currentRun) return false
      for (const find of results) {
        probed += 1
        if (!find) continue
        state.foundPorts.push(find)
        if (state.foundPorts.length === 1) state.selectedPort = find.url
      }
      state.scanProgress = Math.round((probed / total) * 100)
      if (!state.paused && !state.cancelled) {
        state.scanInfo = t('login.scanningProgress', { current: probed, total })
      }
    }
    return run === currentRun
  }

  /** Starts a new run (ending any earlier one) and resolves when it has ended. */
  async function startPortScan(config: ScanConfig): Promise<void> {
    runAbort?.abort()
    const run = ++currentRun
    const abort = new AbortController()
    runAbort = abort
    Object.assign(state, {
      status: SCAN_STATUS.SCANNING,
      showScanProgress: true,
      scanProgress: 0,
      scanInfo: t('login.scanningPorts'),
      foundPorts: [],
      selectedPort: '',
      batchIndex: 0,
      paused: false,
      cancelled: false,
    })
    try {
      const finished = await scanLoop(run, { ...config }, abort.signal)
      if (!finished || state.cancelled) return
      state.status = SCAN_STATUS.COMPLETED
      state.scanInfo = summary(state.foundPorts.length)
    } catch (err) {
      if (run !== currentRun) return
      console.error('Port scan error:', err)
      deps.onError?.(err)
      state.status = SCAN_STATUS.IDLE
    }
  }

  function pauseScan(): void {
    if (state.status !== SCAN_STATUS.SCANNING) return
    state.paused = true
    state.status = SCAN_STATUS.PAUSED
    state.scanInfo = t('login.scanPaused')
  }

  function resumeScan(): void {
    if (state.status !== SCAN_STATUS.PAUSED) return
    state.paused = false
    state.status = SCAN_STATUS.SCANNING
    state.scanInfo = t('login.scanResuming')
  }

  function cancelScan(): void {
    state.cancelled = true
    state.paused = false
    state.status = SCAN_STATUS.CANCELLED
    state.scanInfo = t('login.scanCancelled')
  }

  function closeScanDialog(): void {
    if (state.status === SCAN_STATUS.SCANNING || state.status === SCAN_STATUS.PAUSED) cancelScan()
    state.showScanProgress = false
    state.status = SCAN_STATUS.IDLE
  }

  /**
   * Takes over the chosen find: ends any run still under way, closes the dialog and returns to
   * "idle". Returns the chosen URL, or null when none is chosen (then nothing changes).
   */
  function confirmSelection(): string | null {
    const url = state.selectedPort
    if (url === '') return null
    stopRun()
    state.showScanProgress = false
    state.status = SCAN_STATUS.IDLE
    return url
  }

  function stopRun(): void {
    currentRun += 1
    state.cancelled = true
    state.paused = false
    runAbort?.abort()
    runAbort = null
  }

  /** Ends the scan for good (the view is going away): no further batch, probes in flight cancelled. */
  function dispose(): void {
    stopRun()
  }

  return { state, startPortScan, pauseScan, resumeScan, cancelScan, closeScanDialog, confirmSelection, dispose }
}

export type PortScanner = ReturnType<typeof createPortScanner>
