// Where the preview reads a file: the service's download endpoint.
import type { ServiceClient } from '../../shell/serviceClient'

export interface PreviewTarget {
  name?: string
  full_path?: string
  server_name?: string
}

/**
 * The address of the file with the session token and, for any server but "local", `x-proxy`
 * in the query, and `t` = `now` so that each opening fetches afresh. Empty when the entry has
 * no path or no server.
 */
export function previewAddress(client: ServiceClient, file: PreviewTarget, now: number): string {
  if (!file.full_path || !file.server_name) return ''
  return client.downloadUrl(file.full_path, {
    proxy: file.server_name === 'local' ? undefined : file.server_name,
    cacheBust: now,
  })
}

/** Headers of the dialog's own GET of a text-like file. */
export function previewFetchHeaders(client: ServiceClient, file: PreviewTarget): Record<string, string> {
  const path = '/api/download/' + encodeURIComponent(file.full_path ?? '')
  return client.headers(path, { proxy: file.server_name === 'local' ? undefined : file.server_name })
}

/**
 * Fetches a text-like file. A status outside 200..299 fails with "HTTP {status}".
 */
export async function fetchPreviewText(
  client: ServiceClient,
  file: PreviewTarget,
  address: string,
  signal?: AbortSignal,
): Promise<string> {
  const response = await fetch(address, { headers: previewFetchHeaders(client, file), signal })
  if (!response.ok) throw new Error(`HTTP ${response.status}`)
  return response.text()
}
