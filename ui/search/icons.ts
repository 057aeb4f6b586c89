/**
 * The system icons of result rows, fetched from the service in one batch per server.
 *
 *   const registry = new IconRegistry()             // one per view
 *   await applyIcons(client, rows, form.load_icons, registry)
 *   onUnmounted(() => registry.releaseAll())
 *
 * Every distinct image becomes one local object address kept in the registry: rows (and later
 * pages) showing the same image share it, so the page decodes each image once. Addresses stay
 * valid until the registry is released (when the view closes). Icon failures never reach the
 * user: a row without an icon shows its folder or document symbol.
 */
import type { ServiceClient } from '../shell/serviceClient'
import type { FileEntry } from './searchModel'

export const ICON_SIZE = 32

/** The object addresses a view created for icons, released together. */
export class IconRegistry {
  private readonly urls = new Set<string>()
  /** Address of each encoded image already seen, by format and data. */
  private readonly byImage = new Map<string, string>()

  constructor(
    private readonly createUrl: (blob: Blob) => string = (blob) => URL.createObjectURL(blob),
    private readonly revokeUrl: (url: string) => void = (url) => URL.revokeObjectURL(url),
  ) {}

  /** An address for the image, recorded for release. */
  add(blob: Blob): string {
    const url = this.createUrl(blob)
    this.urls.add(url)
    return url
  }

  /** The address of a base64 image, made once per distinct image. */
  addEncoded(data: string, format: string): string {
    const key = `${format}\n${data}`
    let url = this.byImage.get(key)
    if (url === undefined) {
      url = this.add(base64ToBlob(data, format))
      this.byImage.set(key, url)
    }
    return url
  }

  get size(): number {
    return this.urls.size
  }

  releaseAll(): void {
    for (const url of this.urls) this.revokeUrl(url)
    this.urls.clear()
    this.byImage.clear()
  }
}

interface IconAnswer {
  icons?: Array<{ status?: unknown; format?: unknown; data?: unknown }>
}

function base64ToBlob(data: string, format: string): Blob {
  const binary = atob(data)
  return new Blob([Uint8Array.from(binary, (c) => c.charCodeAt(0))], { type: `image/${format}` })
}

/** Each server's paths, duplicates removed, first occurrence first, servers in order of appearance. */
export function iconBatches(rows: readonly Pick<FileEntry, 'server_name' | 'full_path'>[]): Map<string, string[]> {
  const batches = new Map<string, Set<string>>()
  for (const row of rows) {
    let paths = batches.get(row.server_name)
    if (!paths) batches.set(row.server_name, (paths = new Set()))
    paths.add(row.full_path)
  }
  return new Map([...batches].map(([server, paths]) => [server, [...paths]]))
}

async function fetchBatch(client: ServiceClient, server: string, paths: string[], size: number, registry: IconRegistry) {
  const found = new Map<string, string>()
  const response = await client.send('/api/icons_vec', { method: 'POST', body: { paths, size }, proxy: server })
  if (!response.ok) throw new Error(`Failed to fetch batch icons: ${response.status}`)
  const answer = (await response.json()) as IconAnswer
  const icons = Array.isArray(answer?.icons) ? answer.icons : []
  icons.forEach((icon, i) => {
    if (i >= paths.length || icon?.status !== 'success' || typeof icon.data !== 'string') return
    try {
      const format = typeof icon.format === 'string' && icon.format !== '' ? icon.format : 'png'
      found.set(paths[i], registry.addEncoded(icon.data, format))
    } catch (err) {
      console.error('Failed to convert base64 to blob:', err)
    }
  })
  return found
}

/**
 * Fetches the icons of the rows: one request per server, all at once. A failed batch is
 * logged and gives no icons; the others are unaffected. A path held by two servers keeps
 * the address of the batch merged last.
 */
export async function fetchIcons(
  client: ServiceClient,
  rows: readonly Pick<FileEntry, 'server_name' | 'full_path'>[],
  registry: IconRegistry,
  size: number = ICON_SIZE,
): Promise<Map<string, string>> {
  const batches = [...iconBatches(rows)].map(([server, paths]) =>
    fetchBatch(client, server, paths, size, registry).catch((err) => {
      console.error('Error fetching batch icons:', err)
      return new Map<string, string>()
    }),
  )
  const merged = new Map<string, string>()
  for (const found of await Promise.all(batches)) for (const [path, url] of found) merged.set(path, url)
  return merged
}

/** Sets every row's `icon`: its image address, or null when icons are off or it has none. */
export async function applyIcons(
  client: ServiceClient,
  rows: FileEntry[],
  loadIcons: boolean,
  registry: IconRegistry,
  size: number = ICON_SIZE,
): Promise<void> {
  if (!loadIcons || rows.length === 0) {
    for (const row of rows) row.icon = null
    return
  }
  const icons = await fetchIcons(client, rows, registry, size)
  for (const row of rows) row.icon = icons.get(row.full_path) ?? null
}
