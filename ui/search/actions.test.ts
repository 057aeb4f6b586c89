import { describe, expect, it } from 'vitest'
import { ServiceClient } from '../shell/serviceClient'
import {
  createResultActions,
  isAppBundle,
  menuItems,
  metadataText,
  narrowedPath,
  parentPath,
  workFolderOf,
  type ActionRow,
  type ActionTexts,
} from './actions'
import { dateToFileTime } from './format'

const TEXTS: ActionTexts = {
  running: 'Running',
  runningAsAdmin: 'Running as admin',
  adminOpenUnixWarning: 'Note: unix',
  runFailed: 'Run failed',
  runAsAdminFailed: 'Run as Admin failed',
  locateRequestSent: 'Locate request sent',
  locateFailed: 'Locate failed',
  downloadFailed: 'Download failed',
  metaDataCopied: 'Meta Data copied to clipboard',
  metaDataCopyFailed: 'Failed to copy Meta Data',
  clipboardCopied: 'Copied',
  clipboardCut: 'Cut',
}

interface Sent {
  url: string
  method?: string
  headers: Record<string, string>
  body?: unknown
}

/** Actions over a client whose "service" gives one answer; requests, notices and side effects recorded. */
function harness(answer: () => Response | Promise<Response> = () => Response.json({ ok: true })) {
  const sent: Sent[] = []
  const notices: string[] = []
  const opened: string[] = []
  const clipboardTexts: string[] = []
  const fetchImpl = (async (url: string, init: RequestInit) => {
    sent.push({
      url,
      method: init.method,
      headers: init.headers as Record<string, string>,
      body: init.body === undefined ? undefined : JSON.parse(init.body as string),
    })
    return answer()
  }) as unknown as typeof fetch
  const actions = createResultActions({
    client: new ServiceClient('http://svc:8', () => 'tok en', fetchImpl),
    texts: TEXTS,
    notify: {
      success: (m) => notices.push(`success: ${m}`),
      warning: (m) => notices.push(`warning: ${m}`),
      error: (m) => notices.push(`error: ${m}`),
    },
    openWindow: (url) => (opened.push(url), {}),
    writeClipboard: async (text) => void clipboardTexts.push(text),
  })
  return { actions, sent, notices, opened, clipboardTexts }
}

const file = (full_path: string, server_name = 'local'): ActionRow => ({
  name: full_path.split(/[\\/]/).pop() ?? '',
  server_name,
  full_path,
  size: 1536,
  modified: 0,
  folder: false,
})

describe('open', () => {
  it.each([
    ['D:\\Tools\\app.exe', 'win', false, 'D:\\Tools', ['success: Running']],
    ['/usr/local/bin/tool', 'local', false, '/usr/local/bin', ['success: Running']],
    ['/file', 'local', false, '', ['success: Running']],
    ['/usr/bin/x', 'local', true, '/usr/bin', ['success: Running as admin', 'warning: Note: unix']],
    ['C:\\x.exe', 'win', true, 'C:', ['success: Running as admin']],
  ])('%s on %s (admin %s) sends work_folder %j', async (path, server, admin, workFolder, notices) => {
    const h = harness()
    expect(await h.actions.open(file(path, server), admin)).toBe(true)
    expect(h.sent).toEqual([
      {
        url: 'http://svc:8/api/openfile',
        method: 'POST',
        headers: { Authorization: 'tok en', 'x-proxy': server, 'Content-Type': 'application/json' },
        body: { path, work_folder: workFolder, admin },
      },
    ])
    expect(h.notices).toEqual(notices)
  })

  it.each([
    [false, () => new Response('', { status: 500 }), 'error: Run failed'],
    [true, () => new Response('', { status: 501 }), 'error: Run as Admin failed'],
    [false, () => Promise.reject(new TypeError('Failed to fetch')), 'error: Failed to fetch'],
  ])('admin %s: a failure shows one error notice', async (admin, answer, notice) => {
    const h = harness(answer)
    expect(await h.actions.open(file('/a/b'), admin)).toBe(false)
    expect(h.notices).toEqual([notice])
  })
})

describe('show in folder', () => {
  it('carries the whole path percent-encoded in the query, with x-proxy', async () => {
    const h = harness()
    await h.actions.locate(file('/a b/#1&2?.txt', 'nas'))
    expect(h.sent).toEqual([
      {
        url: 'http://svc:8/api/locate/?path=%2Fa%20b%2F%231%262%3F.txt',
        method: 'GET',
        headers: { Authorization: 'tok en', 'x-proxy': 'nas' },
        body: undefined,
      },
    ])
    expect(new URL(h.sent[0].url).searchParams.get('path')).toBe('/a b/#1&2?.txt')
    expect(h.notices).toEqual(['success: Locate request sent'])
  })

  it('reports a failed answer', async () => {
    const h = harness(() => new Response('', { status: 404 }))
    await h.actions.locate(file('/a'))
    expect(h.notices).toEqual(['error: Locate failed'])
  })
})

describe('download', () => {
  it('opens the download address with the token and the server in the query', () => {
    const h = harness()
    expect(h.actions.download(file('/dir/a&b #.txt', 'my nas'))).toBe(true)
    expect(h.opened).toEqual(['http://svc:8/api/download/%2Fdir%2Fa%26b%20%23.txt?Authorization=tok en&x-proxy=my%20nas'])
    expect(h.sent).toEqual([])
  })

  it('reports a window the web view refused', () => {
    const h = harness()
    const actions = createResultActions({
      client: new ServiceClient('http://svc:8', () => 't'),
      texts: TEXTS,
      notify: { success: () => {}, warning: () => {}, error: (m) => h.notices.push(m) },
      openWindow: () => null,
    })
    expect(actions.download(file('/a'))).toBe(false)
    expect(h.notices).toEqual(['Download failed'])
  })
})

describe('copy metadata', () => {
  it('writes exactly five lines without a final line feed', async () => {
    const h = harness()
    const modified = Number(dateToFileTime(new Date(2024, 2, 5, 9, 7, 3)))
    await h.actions.copyMetadata({ ...file('/home/me/a.txt', 'local'), modified })
    expect(h.clipboardTexts).toEqual([
      'Name: a.txt\nServer: local\nFull Path: /home/me/a.txt\nSize: 1.50 KB\nModified: 2024/3/5 9:7:3',
    ])
    expect(h.notices).toEqual(['success: Meta Data copied to clipboard'])
    expect(metadataText({ ...file('/x'), size: 0, modified })).toMatch(/\nSize: 0 B\n/)
  })

  it('reports a refused clipboard', async () => {
    const notices: string[] = []
    const actions = createResultActions({
      client: new ServiceClient('http://svc:8', () => 't'),
      texts: TEXTS,
      notify: { success: () => {}, warning: () => {}, error: (m) => notices.push(m) },
      writeClipboard: () => Promise.reject(new Error('denied')),
    })
    expect(await actions.copyMetadata(file('/a'))).toBe(false)
    expect(notices).toEqual(['Failed to copy Meta Data'])
  })
})

describe('clipboard', () => {
  it.each([
    ['copy', 1, 'success: Copied: /srv/a.txt'],
    ['cut', 2, 'success: Cut: /srv/a.txt'],
  ] as const)('%s posts the path without x-proxy', async (operation, code, notice) => {
    const h = harness()
    expect(await h.actions.clipboard('/srv/a.txt', operation)).toBe(true)
    expect(h.sent).toEqual([
      {
        url: 'http://svc:8/api/clipboard',
        method: 'POST',
        headers: { Authorization: 'tok en', 'Content-Type': 'application/json' },
        body: { files: ['/srv/a.txt'], operation: code },
      },
    ])
    expect(h.notices).toEqual([notice])
  })

  it.each([
    ['copy', () => Response.json({ message: 'no clipboard tool' }, { status: 501 }), 'error: Failed to copy: no clipboard tool'],
    ['cut', () => Response.json({}, { status: 500, statusText: 'Internal Server Error' }), 'error: Failed to cut: Clipboard operation failed: Internal Server Error'],
    ['copy', () => new Response('<html>', { status: 502, statusText: 'Bad Gateway' }), 'error: Failed to copy: Clipboard operation failed: Bad Gateway'],
    ['cut', () => Promise.reject(new TypeError('Failed to fetch')), 'error: Failed to cut: Failed to fetch'],
  ] as const)('%s failure: %s', async (operation, answer, notice) => {
    const h = harness(answer)
    expect(await h.actions.clipboard('/a', operation)).toBe(false)
    expect(h.notices).toEqual([notice])
  })

  it('sends nothing for an empty path', async () => {
    const h = harness()
    expect(await h.actions.clipboard('', 'copy')).toBe(false)
    expect(h.sent).toEqual([])
    expect(h.notices).toEqual(['error: File path is missing.'])
  })
})

describe('paths', () => {
  it.each([
    ['D:\\Work\\Docs\\', 'D:\\Work\\'],
    ['D:\\Work\\Docs', 'D:\\Work\\'],
    ['/Users/', ''],
    ['/Users/me/x', '/Users/me/'],
    ['D:\\', ''],
    ['', ''],
  ])('parent of %j is %j', (path, parent) => {
    expect(parentPath(path)).toBe(parent)
  })

  it.each([
    [{ folder: false, full_path: 'D:\\a\\b.txt' }, 'D:\\a\\'],
    [{ folder: true, full_path: '/Users/me' }, '/Users/me/'],
    [{ folder: true, full_path: '/' }, '/'],
    [{ folder: false, full_path: '/file' }, ''],
    [{ folder: false, full_path: 'b.txt' }, ''],
  ])('narrowing to the folder of %j gives %j', (row, path) => {
    expect(narrowedPath(row)).toBe(path)
  })

  it.each([
    ['D:\\Tools\\app.exe', 'D:\\Tools'],
    ['/a/b', '/a'],
    ['/file', ''],
    ['name', ''],
  ])('work folder of %j is %j', (path, folder) => {
    expect(workFolderOf(path)).toBe(folder)
  })
})

describe('menu items', () => {
  const actions = (row: { folder: boolean; full_path: string }) => menuItems(row).map((i) => i.action)
  const keyboard = (row: { folder: boolean; full_path: string }) => menuItems(row).filter((i) => i.keyboard).map((i) => i.action)

  it.each([
    [{ folder: false, full_path: '/a.txt' }, ['open', 'openAsAdmin', 'showInFolder', 'enterFolder', 'preview', 'download', 'copyMetaData', 'copy', 'cut'], ['open', 'openAsAdmin', 'showInFolder', 'enterFolder', 'preview', 'download', 'copyMetaData', 'copy', 'cut']],
    [{ folder: true, full_path: '/Applications/Editor.app' }, ['open', 'openAsAdmin', 'showInFolder', 'enterFolder', 'copyMetaData', 'copy', 'cut'], ['open', 'showInFolder', 'enterFolder', 'copyMetaData', 'copy', 'cut']],
    [{ folder: true, full_path: '/Users/me/Documents' }, ['open', 'showInFolder', 'enterFolder', 'copyMetaData', 'copy', 'cut'], ['open', 'showInFolder', 'enterFolder', 'copyMetaData', 'copy', 'cut']],
  ])('%j', (row, all, byKeyboard) => {
    expect(actions(row)).toEqual(all)
    expect(keyboard(row)).toEqual(byKeyboard)
  })

  it('labels the folder item by the row kind', () => {
    expect(menuItems({ folder: true, full_path: '/d' }).find((i) => i.action === 'enterFolder')?.labelKey).toBe('search.enterFolder')
    expect(menuItems({ folder: false, full_path: '/f' }).find((i) => i.action === 'enterFolder')?.labelKey).toBe('search.enterParentFolder')
    expect(isAppBundle({ folder: false, full_path: '/x.app' })).toBe(false)
  })
})
