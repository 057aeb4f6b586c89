/**
 * Small HTTP servers of the test harness: the built UI served from its own origin (with the
 * history fallback the desktop host also has), and other servers that answer like something
 * that is not the Quillmere service. All listen on loopback ports chosen at run time.
 */
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http'
import { readFile, stat } from 'node:fs/promises'
import { extname, join, normalize, sep } from 'node:path'
import type { AddressInfo } from 'node:net'

export interface RunningServer {
  url: string
  port: number
  close(): Promise<void>
}

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.json': 'application/json',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
}

/** The path of a blank page on the UI's origin, for writing the local store before the UI starts. */
export const SEED_PATH = '/__seed'

function listen(server: Server, port: number): Promise<number> {
  return new Promise((resolve, reject) => {
    const onError = (err: Error) => {
      server.off('listening', onListening)
      reject(err)
    }
    const onListening = () => {
      server.off('error', onError)
      resolve((server.address() as AddressInfo).port)
    }
    server.once('error', onError)
    server.once('listening', onListening)
    server.listen(port, '127.0.0.1')
  })
}

/**
 * Starts a server on a free loopback port; with `near`, on the first free port above it (so a
 * port scan over a short range finds it), else on any free port.
 */
export async function startServer(
  handler: (req: IncomingMessage, res: ServerResponse) => void,
  options: { near?: number } = {},
): Promise<RunningServer> {
  const server = createServer(handler)
  let port = 0
  if (options.near !== undefined) {
    for (let candidate = options.near + 1; candidate < options.near + 200 && candidate < 65536; candidate++) {
      try {
        port = await listen(server, candidate)
        break
      } catch {
        // taken; try the next one
      }
    }
  }
  if (port === 0) port = await listen(server, 0)
  return {
    url: `http://127.0.0.1:${port}`,
    port,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections()
        server.close(() => resolve())
      }),
  }
}

/** A port that was free a moment ago and has nothing listening on it now. */
export async function deadPort(): Promise<number> {
  const server = await startServer((_req, res) => res.end())
  await server.close()
  return server.port
}

/** Serves a built UI folder; paths without a file get index.html, as in the desktop host. */
export function serveDist(distDir: string): Promise<RunningServer> {
  const root = normalize(distDir)
  return startServer((req, res) => {
    void (async () => {
      const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname)
      if (path === SEED_PATH) {
        res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' })
        res.end('<!doctype html><title>seed</title>')
        return
      }
      let file = normalize(join(root, path))
      if (!file.startsWith(root + sep)) file = join(root, 'index.html')
      try {
        if (!(await stat(file)).isFile()) throw new Error('not a file')
      } catch {
        file = join(root, 'index.html')
      }
      const body = await readFile(file)
      res.writeHead(200, {
        'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'no-store',
      })
      res.end(body)
    })().catch((err) => {
      res.writeHead(500)
      res.end(String(err))
    })
  })
}

/** The answer of a server that is not the Quillmere service, for GET /api/ver and the rest. */
export interface ForeignAnswer {
  status: number
  body: string
  contentType?: string
}

/** A server that answers every path from a table (path → answer), with CORS allowed. */
export function startForeignServer(answers: Record<string, ForeignAnswer>, options: { near?: number } = {}) {
  return startServer((req, res) => {
    const cors = {
      'Access-Control-Allow-Origin': '*',
      'Access-Control-Allow-Headers': 'Authorization, x-proxy, Content-Type',
      'Access-Control-Allow-Methods': 'GET, POST, DELETE',
    }
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors)
      res.end()
      return
    }
    const path = new URL(req.url ?? '/', 'http://x').pathname
    const answer = answers[path] ?? { status: 404, body: 'not found' }
    res.writeHead(answer.status, { ...cors, 'Content-Type': answer.contentType ?? 'text/plain' })
    res.end(answer.body)
  }, options)
}
