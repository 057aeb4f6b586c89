import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  candidateUrl,
  createPortScanner,
  DEFAULT_SCAN_CONFIG,
  loadScanConfig,
  saveScanConfig,
  type PortProbe,
  type ScanConfig,
} from './portScan'

const t = (key: string, named?: Record<string, unknown>) => (named ? `${key} ${JSON.stringify(named)}` : key)

/**
 * A probe whose answers are settled by the test: every probed port is recorded, and a batch
 * stays in flight until release() is called.
 */
function controlledProbe(services: Record<number, string>) {
  const probed: number[] = []
  let waiting: Array<() => void> = []
  const probe: PortProbe = (port) => {
    probed.push(port)
    return new Promise((resolve) => {
      waiting.push(() => resolve(services[port] ? { url: candidateUrl(port), version: services[port] } : null))
    })
  }
  const release = async () => {
    const batch = waiting
    waiting = []
    for (const settle of batch) settle()
    await vi.advanceTimersByTimeAsync(0)
  }
  return { probe, probed, release, inFlight: () => waiting.length }
}

const range = (startPort: number, endPort: number): ScanConfig => ({ startPort, endPort, timeout: 300 })

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
})
afterEach(() => {
  vi.useRealTimers()
})

describe('scan loop', () => {
  it.each([
    [1000, 1099, [100]],
    [1000, 1100, [100, 1]],
    [80, 10000, [...Array(99).fill(100), 21]],
  ])('probes %i..%i in batches of %j', async (start, end, batches) => {
    const fake = controlledProbe({})
    const scanner = createPortScanner({ probe: fake.probe, t })
    const done = scanner.startPortScan(range(start, end))
    const sizes: number[] = []
    while (fake.inFlight() > 0) {
      sizes.push(fake.inFlight())
      await fake.release()
    }
    await done
    expect(sizes).toEqual(batches)
    expect(scanner.state.status).toBe('completed')
    expect(scanner.state.scanProgress).toBe(100)
    expect(scanner.state.scanInfo).toBe('login.noServicesFound')
  })

  it('completes at once with no find when the start port is above the end port', async () => {
    const fake = controlledProbe({})
    const scanner = createPortScanner({ probe: fake.probe, t })
    await scanner.startPortScan(range(500, 499))
    expect(fake.probed).toEqual([])
    expect(scanner.state.status).toBe('completed')
    expect(scanner.state.scanProgress).toBe(0)
    expect(scanner.state.scanInfo).toBe('login.noServicesFound')
  })

  it('selects the first find at once and reports progress per batch', async () => {
    const fake = controlledProbe({ 1150: '2.0', 1010: '1.0', 1199: '3.0' })
    const scanner = createPortScanner({ probe: fake.probe, t })
    const done = scanner.startPortScan(range(1000, 1199))
    await fake.release()
    expect(scanner.state.selectedPort).toBe('http://127.0.0.1:1010')
    expect(scanner.state.scanProgress).toBe(50)
    expect(scanner.state.scanInfo).toBe('login.scanningProgress {"current":100,"total":200}')
    await fake.release()
    await done
    expect(scanner.state.foundPorts).toEqual([
      { url: 'http://127.0.0.1:1010', version: '1.0' },
      { url: 'http://127.0.0.1:1150', version: '2.0' },
      { url: 'http://127.0.0.1:1199', version: '3.0' },
    ])
    expect(scanner.state.selectedPort).toBe('http://127.0.0.1:1010')
    expect(scanner.state.scanInfo).toBe('login.multipleServicesFound {"count":3}')
  })

  it('pauses between batches and resumes with the next port, probing none twice', async () => {
    const fake = controlledProbe({ 1005: '1', 1105: '1' })
    const scanner = createPortScanner({ probe: fake.probe, t })
    const done = scanner.startPortScan(range(1000, 1299))
    scanner.pauseScan()
    expect(scanner.state.status).toBe('paused')
    await fake.release()
    expect(scanner.state.scanInfo).toBe('login.scanPaused')
    expect(scanner.state.foundPorts).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1000)
    expect(fake.inFlight()).toBe(0)
    expect(fake.probed).toHaveLength(100)

    scanner.resumeScan()
    expect(scanner.state.scanInfo).toBe('login.scanResuming')
    await vi.advanceTimersByTimeAsync(100)
    expect(fake.probed[100]).toBe(1100)
    while (fake.inFlight() > 0) await fake.release()
    await done
    expect(fake.probed).toEqual(Array.from({ length: 300 }, (_, i) => 1000 + i))
    expect(scanner.state.status).toBe('completed')
    expect(scanner.state.scanInfo).toBe('login.multipleServicesFound {"count":2}')
  })

  it('cancel lets the batch under way finish, keeps its finds and starts no further batch', async () => {
    const fake = controlledProbe({ 1042: '9.9' })
    const scanner = createPortScanner({ probe: fake.probe, t })
    const done = scanner.startPortScan(range(1000, 1999))
    scanner.cancelScan()
    await fake.release()
    await done
    expect(fake.probed).toHaveLength(100)
    expect(scanner.state.status).toBe('cancelled')
    expect(scanner.state.scanInfo).toBe('login.scanCancelled')
    expect(scanner.state.foundPorts).toEqual([{ url: 'http://127.0.0.1:1042', version: '9.9' }])
    expect(scanner.confirmSelection()).toBe('http://127.0.0.1:1042')
    expect(scanner.state.status).toBe('idle')
    expect(scanner.state.showScanProgress).toBe(false)
  })

  it('cancel while paused ends the wait without another batch', async () => {
    const fake = controlledProbe({})
    const scanner = createPortScanner({ probe: fake.probe, t })
    const done = scanner.startPortScan(range(1000, 1999))
    scanner.pauseScan()
    await fake.release()
    scanner.cancelScan()
    await vi.advanceTimersByTimeAsync(100)
    await done
    expect(fake.probed).toHaveLength(100)
    expect(scanner.state.status).toBe('cancelled')
  })

  it('pause and resume act only in their states', () => {
    const scanner = createPortScanner({ probe: controlledProbe({}).probe, t })
    scanner.pauseScan()
    expect(scanner.state.status).toBe('idle')
    scanner.resumeScan()
    expect(scanner.state.status).toBe('idle')
  })

  it('closing the dialog while scanning cancels and returns to idle', async () => {
    const fake = controlledProbe({})
    const scanner = createPortScanner({ probe: fake.probe, t })
    const done = scanner.startPortScan(range(1000, 1999))
    expect(scanner.state.showScanProgress).toBe(true)
    scanner.closeScanDialog()
    await fake.release()
    await done
    expect(fake.probed).toHaveLength(100)
    expect(scanner.state.status).toBe('idle')
    expect(scanner.state.showScanProgress).toBe(false)
  })

  it('a new scan ends the earlier run, which then changes nothing', async () => {
    const fake = controlledProbe({ 1001: 'old', 2001: 'new' })
    const scanner = createPortScanner({ probe: fake.probe, t })
    const first = scanner.startPortScan(range(1000, 1999))
    const firstBatch = fake.inFlight()
    const second = scanner.startPortScan(range(2000, 2099))
    await fake.release()
    await Promise.all([first, second])
    expect(firstBatch).toBe(100)
    expect(fake.probed).toHaveLength(200)
    expect(scanner.state.foundPorts).toEqual([{ url: 'http://127.0.0.1:2001', version: 'new' }])
    expect(scanner.state.status).toBe('completed')
  })

  it('a failing run reports once and returns to idle', async () => {
    const onError = vi.fn()
    const broken = (key: string) => {
      if (key === 'login.scanningProgress') throw new Error('boom')
      return key
    }
    const scanner = createPortScanner({ probe: async () => null, t: broken, onError })
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {})
    await scanner.startPortScan(range(1, 10))
    expect(onError).toHaveBeenCalledTimes(1)
    expect(errors).toHaveBeenCalledWith('Port scan error:', expect.any(Error))
    expect(scanner.state.status).toBe('idle')
  })
})

describe('scan configuration', () => {
  it.each([
    ['absent', null, DEFAULT_SCAN_CONFIG],
    ['partial', '{"endPort":2000}', { startPort: 80, endPort: 2000, timeout: 300 }],
    ['full', '{"startPort":5,"endPort":6,"timeout":150}', { startPort: 5, endPort: 6, timeout: 150 }],
    ['not JSON', '{oops', DEFAULT_SCAN_CONFIG],
    ['wrong types', '{"startPort":"90","timeout":null}', DEFAULT_SCAN_CONFIG],
  ])('loads %s over the defaults', (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem('scan_config', stored)
    vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(loadScanConfig()).toEqual(expected)
  })

  it('round-trips through the local store', () => {
    saveScanConfig({ startPort: 8000, endPort: 8100, timeout: 450 })
    expect(JSON.parse(localStorage.getItem('scan_config')!)).toEqual({ startPort: 8000, endPort: 8100, timeout: 450 })
    expect(loadScanConfig()).toEqual({ startPort: 8000, endPort: 8100, timeout: 450 })
  })
})
