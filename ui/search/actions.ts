/**
 * The actions on a result row, shared by every view that lists files (name search, content
 * search, the quick launcher, the launcher panel). Each view passes its own texts:
 *
 *   const actions = createResultActions({ client, texts: catalogueActionTexts(t) })
 *   await actions.open(row, false)        // POST /api/openfile with x-proxy
 *   await actions.locate(row)             // GET /api/locate/?path=… with x-proxy
 *   actions.download(row)                 // opens /api/download/… in a new window
 *   await actions.copyMetadata(row)       // five lines to the client's clipboard
 *   await actions.clipboard(path, 'cut')  // POST /api/clipboard, never with x-proxy
 *
 * Every action reports its outcome as one notice and resolves to whether it succeeded; none
 * throws and none retries. The menu model (`menuItems`) and the path rules for narrowing a
 * search to a folder live here too.
 */
import { ElMessage } from 'element-plus'
import { requestErrorText, type ServiceClient } from '../shell/serviceClient'
import { formatDateTimeCompact, formatSize } from './format'
import type { FileEntry } from './searchModel'

export type ActionRow = Pick<FileEntry, 'name' | 'server_name' | 'full_path' | 'size' | 'modified' | 'folder'>

export interface ActionTexts {
  running: string
  runningAsAdmin: string
  adminOpenUnixWarning: string
  runFailed: string
  runAsAdminFailed: string
  locateRequestSent: string
  locateFailed: string
  downloadFailed: string
  metaDataCopied: string
  metaDataCopyFailed: string
  clipboardCopied: string
  clipboardCut: string
}

/** The name search's texts, from the catalogue's `search` group. */
export function catalogueActionTexts(t: (key: string) => string): ActionTexts {
  const keys: (keyof ActionTexts)[] = [
    'running',
    'runningAsAdmin',
    'adminOpenUnixWarning',
    'runFailed',
    'runAsAdminFailed',
    'locateRequestSent',
    'locateFailed',
    'downloadFailed',
    'metaDataCopied',
    'metaDataCopyFailed',
    'clipboardCopied',
    'clipboardCut',
  ]
  return Object.fromEntries(keys.map((key) => [key, t(`search.${key}`)])) as unknown as ActionTexts
}

export interface Notifier {
  success(text: string): void
  warning(text: string): void
  error(text: string): void
}

export const toastNotifier: Notifier = {
  success: (message) => void ElMessage({ type: 'success', message }),
  warning: (message) => void ElMessage({ type: 'warning', message }),
  error: (message) => void ElMessage({ type: 'error', message }),
}

export interface ActionContext {
  client: ServiceClient
  /** Read at each action, so a change of language shows at once. */
  texts: ActionTexts | (() => ActionTexts)
  notify?: Notifier
  /** Opens an address in a new window; null when the web view refused. */
  openWindow?: (url: string) => unknown
  writeClipboard?: (text: string) => Promise<void>
}

export type ClipboardOperation = 'copy' | 'cut'

/** The folder an opened file runs in: `full_path` up to its last "/", else its last "\", else "". */
export function workFolderOf(fullPath: string): string {
  const slash = fullPath.split('/').slice(0, -1).join('/')
  if (slash !== '') return slash
  return fullPath.split('\\').slice(0, -1).join('\\')
}

/** A folder whose path begins with "/" and ends with ".app". */
export function isAppBundle(row: Pick<FileEntry, 'folder' | 'full_path'>): boolean {
  return row.folder && row.full_path.startsWith('/') && row.full_path.endsWith('.app')
}

/** The metadata text: five lines, no line feed at the end. */
export function metadataText(row: ActionRow): string {
  return [
    `Name: ${row.name}`,
    `Server: ${row.server_name}`,
    `Full Path: ${row.full_path}`,
    `Size: ${formatSize(row.size)}`,
    `Modified: ${formatDateTimeCompact(row.modified)}`,
  ].join('\n')
}

const separatorOf = (path: string) => (path.includes('/') ? '/' : '\\')

/**
 * The path box after "Search in current folder" (a folder: its own path) or "Enter Parent
 * Folder" (a file: its folder), always ending with the separator when not empty.
 */
export function narrowedPath(row: Pick<FileEntry, 'folder' | 'full_path'>): string {
  const sep = separatorOf(row.full_path)
  const folder = row.folder ? row.full_path : row.full_path.split(sep).slice(0, -1).join(sep)
  return folder === '' || folder.endsWith(sep) ? folder : folder + sep
}

/** The "↑" button: the parent of the path box's folder with its separator, or "" at the top. */
export function parentPath(path: string): string {
  const sep = separatorOf(path)
  const trimmed = path.endsWith(sep) ? path.slice(0, -sep.length) : path
  const parent = trimmed.split(sep).slice(0, -1).join(sep)
  return parent === '' ? '' : parent + sep
}

export type MenuAction = 'open' | 'openAsAdmin' | 'showInFolder' | 'enterFolder' | 'preview' | 'download' | 'copyMetaData' | 'copy' | 'cut'

export interface MenuItem {
  action: MenuAction
  /** Catalogue key of the label. */
  labelKey: string
  /** Reached by the arrow keys in keyboard mode; an application bundle's Open as Admin is not. */
  keyboard: boolean
}

/** The context menu's items for a row, in the order shown. */
export function menuItems(row: Pick<FileEntry, 'folder' | 'full_path'>): MenuItem[] {
  const file = !row.folder
  const items: MenuItem[] = [{ action: 'open', labelKey: 'search.open', keyboard: true }]
  if (file || isAppBundle(row)) items.push({ action: 'openAsAdmin', labelKey: 'search.openAsAdmin', keyboard: file })
  items.push(
    { action: 'showInFolder', labelKey: 'search.showInFolder', keyboard: true },
    { action: 'enterFolder', labelKey: file ? 'search.enterParentFolder' : 'search.enterFolder', keyboard: true },
  )
  if (file) {
    items.push(
      { action: 'preview', labelKey: 'search.preview', keyboard: true },
      { action: 'download', labelKey: 'search.download', keyboard: true },
    )
  }
  items.push(
    { action: 'copyMetaData', labelKey: 'search.copyMetaData', keyboard: true },
    { action: 'copy', labelKey: 'search.copy', keyboard: true },
    { action: 'cut', labelKey: 'search.cut', keyboard: true },
  )
  return items
}

export function createResultActions(context: ActionContext) {
  const { client } = context
  const notify = context.notify ?? toastNotifier
  const texts = () => (typeof context.texts === 'function' ? context.texts() : context.texts)
  const openWindow = context.openWindow ?? ((url: string) => window.open(url, '_blank'))
  const writeClipboard = context.writeClipboard ?? ((text: string) => navigator.clipboard.writeText(text))

  async function open(row: ActionRow, admin: boolean): Promise<boolean> {
    const body = { path: row.full_path, work_folder: workFolderOf(row.full_path), admin }
    try {
      await client.ok('/api/openfile', { method: 'POST', body, proxy: row.server_name })
    } catch (err) {
      console.error('Open failed:', err)
      notify.error(requestErrorText(err, admin ? texts().runAsAdminFailed : texts().runFailed))
      return false
    }
    notify.success(admin ? texts().runningAsAdmin : texts().running)
    if (admin && row.full_path.startsWith('/')) notify.warning(texts().adminOpenUnixWarning)
    return true
  }

  async function locate(row: ActionRow): Promise<boolean> {
    try {
      await client.ok(`/api/locate/?path=${encodeURIComponent(row.full_path)}`, { method: 'GET', proxy: row.server_name })
    } catch (err) {
      console.error('Locate failed:', err)
      notify.error(requestErrorText(err, texts().locateFailed))
      return false
    }
    notify.success(texts().locateRequestSent)
    return true
  }

  function download(row: ActionRow): boolean {
    try {
      const opened = openWindow(client.downloadUrl(row.full_path, { proxy: row.server_name }))
      if (opened === null || opened === undefined) throw new Error(texts().downloadFailed)
      return true
    } catch (err) {
      console.error('Download failed:', err)
      notify.error(requestErrorText(err, texts().downloadFailed))
      return false
    }
  }

  async function copyMetadata(row: ActionRow): Promise<boolean> {
    try {
      await writeClipboard(metadataText(row))
    } catch (err) {
      console.error('Copy of metadata failed:', err)
      notify.error(texts().metaDataCopyFailed)
      return false
    }
    notify.success(texts().metaDataCopied)
    return true
  }

  /** Puts the file on the clipboard of the machine of the service at the base URL. */
  async function clipboard(path: string, operation: ClipboardOperation): Promise<boolean> {
    if (!path) {
      notify.error('File path is missing.')
      return false
    }
    let message: string
    try {
      const response = await client.send('/api/clipboard', {
        method: 'POST',
        body: { files: [path], operation: operation === 'copy' ? 1 : 2 },
      })
      if (response.ok) {
        notify.success(`${operation === 'copy' ? texts().clipboardCopied : texts().clipboardCut}: ${path}`)
        return true
      }
      message = await failureMessage(response)
    } catch (err) {
      message = err instanceof Error ? err.message : String(err)
    }
    console.error('Clipboard operation failed:', message)
    notify.error(`Failed to ${operation}: ${message}`)
    return false
  }

  return { open, locate, download, copyMetadata, clipboard }
}

export type ResultActions = ReturnType<typeof createResultActions>

async function failureMessage(response: Response): Promise<string> {
  try {
    const body = (await response.json()) as { message?: unknown } | null
    if (typeof body?.message === 'string' && body.message !== '') return body.message
  } catch {
    // not JSON: the status text below
  }
  return `Clipboard operation failed: ${response.statusText}`
}
