/**
 * Starts a real quillmere-service for a test: a temporary folder holding its configuration
 * and a small tree to index, port chosen by the service itself, listening URL read from its
 * standard output.
 */
import { spawn, type ChildProcess } from 'node:child_process'
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

export const SERVICE_BIN = resolve(
  process.env.QUILLMERE_SERVICE_BIN ?? fileURLToPath(new URL('../../../build/quillmere-service', import.meta.url)),
)

export interface ServiceOptions {
  /** Files to create below the indexed root: relative path → content. */
  tree?: Record<string, string>
  /** Members laid over the default configuration. */
  config?: Record<string, unknown>
  username?: string
  password?: string
}

export interface RunningService {
  url: string
  port: number
  username: string
  password: string
  /** The indexed folder. */
  root: string
  configPath: string
  /** Everything the service wrote to standard output so far. */
  output(): string
  stop(): Promise<void>
}

export const DEFAULT_TREE: Record<string, string> = {
  'notes/readme.txt': 'quillmere end-to-end tree\n',
  'notes/todo list.md': '# todo\n',
  'photos/cat.png': 'not really a png\n',
}

export async function startService(options: ServiceOptions = {}): Promise<RunningService> {
  const dir = await mkdtemp(join(tmpdir(), 'quillmere-e2e-'))
  const root = join(dir, 'root')
  await mkdir(root)
  for (const [path, content] of Object.entries(options.tree ?? DEFAULT_TREE)) {
    await mkdir(dirname(join(root, path)), { recursive: true })
    await writeFile(join(root, path), content)
  }
  const username = options.username ?? 'tester'
  const password = options.password ?? 'e2e secret pw'
  const config = {
    server_name: 'e2e',
    username,
    password,
    last_password_change: 0,
    port_https: 0,
    port_http: 0,
    drive_list: [root],
    open_link_after_boot: false,
    max_batch: 10,
    listen_address: '127.0.0.1',
    // Failed sign-ins in one test must not lock out the next.
    login_free_attempts: 1000,
    ...options.config,
  }
  const configPath = join(dir, 'config.json')
  await writeFile(configPath, JSON.stringify(config, null, 2))

  const child = spawn(SERVICE_BIN, ['--config', configPath], { stdio: ['ignore', 'pipe', 'pipe'] })
  let output = ''
  child.stdout.setEncoding('utf8').on('data', (chunk: string) => (output += chunk))
  child.stderr.setEncoding('utf8').on('data', (chunk: string) => (output += chunk))
  const url = await waitForListening(child, () => output)
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise((done) => child.once('exit', done))
      child.kill('SIGTERM')
      await exited
    }
    await rm(dir, { recursive: true, force: true })
  }
  return { url, port: Number(new URL(url).port), username, password, root, configPath, output: () => output, stop }
}

function waitForListening(child: ChildProcess, output: () => string): Promise<string> {
  return new Promise((resolvePromise, reject) => {
    const check = () => {
      const match = /listening on (http:\/\/\S+)/.exec(output())
      if (match) {
        cleanup()
        resolvePromise(match[1])
      }
    }
    const onExit = (code: number | null) => {
      cleanup()
      reject(new Error(`quillmere-service (${SERVICE_BIN}) exited with ${code} before listening:\n${output()}`))
    }
    const onError = (err: Error) => {
      cleanup()
      reject(new Error(`cannot start quillmere-service at ${SERVICE_BIN}: ${err.message}`))
    }
    const cleanup = () => {
      child.stdout?.off('data', check)
      child.off('exit', onExit)
      child.off('error', onError)
    }
    child.stdout?.on('data', check)
    child.once('exit', onExit)
    child.once('error', onError)
  })
}
