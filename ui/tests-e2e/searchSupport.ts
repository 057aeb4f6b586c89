/**
 * Helpers of the Search view's end-to-end tests: a generated tree, a recorder program that the
 * service's action commands run (so a test reads what arrived on the service's side), and the
 * name-search requests a page sends.
 */
import { chmodSync, mkdtempSync, readFileSync, writeFileSync, existsSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import type { Page, Request } from 'playwright-core'

/** `count` report files over a few folders, plus fixed entries tests name. */
export function generatedTree(count: number): Record<string, string> {
  const tree: Record<string, string> = {}
  for (let i = 0; i < count; i++) tree[`docs/part${i % 3}/report-${String(i).padStart(3, '0')}.txt`] = 'x'.repeat(i + 1)
  tree['notes/readme.txt'] = 'readme\n'
  tree['notes/a b#1&2.md'] = '# odd name\n'
  return tree
}

export interface Recorder {
  /** The program: records its arguments, working folder and standard input. */
  program: string
  /** The calls so far. */
  calls(): RecordedCall[]
}

export interface RecordedCall {
  args: string[]
  cwd: string
  stdin: string
}

/**
 * A recorder program in a fresh temporary folder. Each call appends one JSON line, written by
 * the program itself (node), so any argument text survives intact.
 */
export function createRecorder(): Recorder {
  const dir = mkdtempSync(join(tmpdir(), 'quillmere-recorder-'))
  const log = join(dir, 'calls.jsonl')
  const program = join(dir, 'record')
  writeFileSync(
    program,
    `#!${process.execPath}
const fs = require('fs')
let stdin = ''
try { stdin = fs.readFileSync(0, 'utf8') } catch {}
fs.appendFileSync(${JSON.stringify(log)}, JSON.stringify({ args: process.argv.slice(2), cwd: process.cwd(), stdin }) + '\\n')
`,
  )
  chmodSync(program, 0o755)
  return {
    program,
    calls: () =>
      existsSync(log)
        ? readFileSync(log, 'utf8')
            .split('\n')
            .filter((line) => line !== '')
            .map((line) => JSON.parse(line) as RecordedCall)
        : [],
  }
}

/** Service configuration members that route every action command to the recorder. */
export function recorderConfig(recorder: Recorder): Record<string, unknown> {
  return {
    open_command: [recorder.program, 'open', '{path}'],
    elevate_command: [recorder.program, 'admin'],
    locate_command: [recorder.program, 'locate', '{path}'],
    locate_fallback_command: [],
    clipboard_command: [recorder.program, 'clipboard', '{operation}'],
    action_wait_ms: 5000,
  }
}

export interface SentRequest {
  url: string
  method: string
  headers: Record<string, string>
  body: unknown
}

/** Records the page's requests to the service whose path starts with `prefix`. */
export function captureRequests(page: Page, prefix: string): SentRequest[] {
  const sent: SentRequest[] = []
  page.on('request', (request: Request) => {
    const url = new URL(request.url())
    if (!url.pathname.startsWith(prefix) || request.method() === 'OPTIONS') return
    let body: unknown = null
    try {
      body = request.postDataJSON()
    } catch {
      body = request.postData()
    }
    sent.push({ url: request.url(), method: request.method(), headers: request.headers(), body })
  })
  return sent
}

/** Waits until `check` holds, polling; fails with `what` after the test's own time-out. */
export async function eventually<T>(read: () => T | Promise<T>, check: (value: T) => boolean, page: Page): Promise<T> {
  for (;;) {
    const value = await read()
    if (check(value)) return value
    await page.waitForTimeout(50)
  }
}
