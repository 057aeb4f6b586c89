/**
 * The conventions every request to the Quillmere service follows.
 *
 *   const client = createServiceClient()          // base URL read once, when the view is created
 *   const rows = await client.json<Answer>('/api/search', { method: 'POST', body: condition })
 *
 * - The URL is the base URL directly followed by the endpoint path (no slash fixing).
 * - `Authorization` carries the bare session token on every request except the three public
 *   endpoints below.
 * - `x-proxy` is sent when the caller names a server.
 * - `Content-Type: application/json` goes with every body, and with /api/content_status.
 * - A status outside 200..299 is a failure (HttpStatusError); its body is not read.
 * - A time limit cancels the request when no response has arrived in time; reading the body
 *   is not limited.
 */
import { currentApiBaseUrl, readSessionToken } from './session'
import { toJsonText } from './json'

export const PUBLIC_ENDPOINTS: ReadonlySet<string> = new Set(['/api/ver', '/api/agreement', '/api/login'])

/** Endpoints that carry the JSON content type even without a body. */
const JSON_WITHOUT_BODY: ReadonlySet<string> = new Set(['/api/content_status'])

export type Method = 'GET' | 'POST' | 'DELETE'

export interface RequestOptions {
  method?: Method
  /** Encoded as JSON; bigints (tick counts) are written as exact integers. */
  body?: unknown
  /** `server_name` of the entry the request concerns, sent as `x-proxy`. */
  proxy?: string
  signal?: AbortSignal
  /** Cancel when no response has arrived after this many milliseconds. */
  timeoutMs?: number
  cache?: RequestCache
}

export class HttpStatusError extends Error {
  constructor(
    readonly status: number,
    readonly path: string,
  ) {
    super(`HTTP ${status} from ${path}`)
    this.name = 'HttpStatusError'
  }
}

export class TimeoutError extends Error {
  constructor(readonly ms: number) {
    super(`no response within ${ms} ms`)
    this.name = 'TimeoutError'
  }
}

/**
 * The text of a failed request's toast: the platform's own message when the request failed
 * before any answer (refused, unreachable, cancelled), else the operation's failure text.
 */
export function requestErrorText(err: unknown, fallback: string): string {
  if (err instanceof HttpStatusError) return fallback
  if (err instanceof Error && err.message) return err.message
  return fallback
}

export interface OpenedUrlOptions {
  /** `server_name` of the entry, added as "&x-proxy=". */
  proxy?: string
  /** Adds "&t=" and this time in milliseconds, so the web view never serves a cached copy. */
  cacheBust?: number
}

export class ServiceClient {
  constructor(
    readonly baseUrl: string,
    private readonly token: () => string | null = readSessionToken,
    private readonly fetchImpl: typeof fetch = (...args) => fetch(...args),
  ) {}

  url(path: string): string {
    return this.baseUrl + path
  }

  headers(path: string, options: RequestOptions = {}): Record<string, string> {
    const headers: Record<string, string> = {}
    const endpoint = path.split('?')[0]
    if (!PUBLIC_ENDPOINTS.has(endpoint)) {
      const token = this.token()
      if (token !== null) headers.Authorization = token
    }
    if (options.proxy !== undefined) headers['x-proxy'] = options.proxy
    if (options.body !== undefined || JSON_WITHOUT_BODY.has(endpoint)) headers['Content-Type'] = 'application/json'
    return headers
  }

  /** Sends one request and returns the response whatever its status. */
  async send(path: string, options: RequestOptions = {}): Promise<Response> {
    const init: RequestInit = {
      method: options.method ?? (options.body === undefined ? 'GET' : 'POST'),
      headers: this.headers(path, options),
    }
    if (options.body !== undefined) init.body = toJsonText(options.body)
    if (options.cache !== undefined) init.cache = options.cache
    if (options.timeoutMs === undefined) {
      if (options.signal) init.signal = options.signal
      return this.fetchImpl(this.url(path), init)
    }
    const controller = new AbortController()
    const forward = () => controller.abort(options.signal?.reason)
    if (options.signal?.aborted) forward()
    options.signal?.addEventListener('abort', forward, { once: true })
    const ms = options.timeoutMs
    const timer = setTimeout(() => controller.abort(new TimeoutError(ms)), ms)
    init.signal = controller.signal
    try {
      return await this.fetchImpl(this.url(path), init)
    } finally {
      clearTimeout(timer)
      options.signal?.removeEventListener('abort', forward)
    }
  }

  /** Sends one request; throws HttpStatusError for a status outside 200..299, else the JSON body. */
  async json<T>(path: string, options: RequestOptions = {}): Promise<T> {
    const response = await this.send(path, options)
    if (!response.ok) throw new HttpStatusError(response.status, path)
    return (await response.json()) as T
  }

  /** Like json(), for answers whose body is not needed. */
  async ok(path: string, options: RequestOptions = {}): Promise<Response> {
    const response = await this.send(path, options)
    if (!response.ok) throw new HttpStatusError(response.status, path)
    return response
  }

  /**
   * The address of a file to be opened rather than requested (a download window, a preview
   * source). Such addresses cannot carry headers, so the token rides in the query, unencoded.
   */
  downloadUrl(fullPath: string, options: OpenedUrlOptions = {}): string {
    let url = `${this.baseUrl}/api/download/${encodeURIComponent(fullPath)}?Authorization=${this.token() ?? ''}`
    if (options.proxy !== undefined) url += `&x-proxy=${encodeURIComponent(options.proxy)}`
    if (options.cacheBust !== undefined) url += `&t=${options.cacheBust}`
    return url
  }
}

/** A client for the base URL current at this moment; views call it once, when they are created. */
export function createServiceClient(baseUrl: string = currentApiBaseUrl()): ServiceClient {
  return new ServiceClient(baseUrl)
}

export interface VersionOptions {
  /** Bypass every cache (the frame's request). */
  noStore?: boolean
  /** Cancel when no response arrived in time (probes). */
  timeoutMs?: number
  signal?: AbortSignal
}

/** GET /api/ver; the service version, or an error (status, network, time-out, no `ver` text). */
export async function fetchVersion(client: ServiceClient, options: VersionOptions = {}): Promise<string> {
  const answer = await client.json<unknown>('/api/ver', {
    method: 'GET',
    cache: options.noStore ? 'no-store' : undefined,
    timeoutMs: options.timeoutMs,
    signal: options.signal,
  })
  const ver = (answer as { ver?: unknown } | null)?.ver
  if (typeof ver !== 'string') throw new Error('answer of /api/ver has no "ver" text')
  return ver
}

/** True when a 2xx answer to GET /api/ver arrives within the time limit. */
export async function probeService(baseUrl: string, timeoutMs: number): Promise<boolean> {
  try {
    const response = await new ServiceClient(baseUrl).send('/api/ver', { method: 'GET', timeoutMs })
    return response.ok
  } catch {
    return false
  }
}
