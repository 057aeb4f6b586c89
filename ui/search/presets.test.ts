import { beforeEach, describe, expect, it, vi } from 'vitest'
import { PRESETS_KEY, loadPresets, presetExportFileName, usePresetStore, type ConflictChoice, type Preset } from './presets'

beforeEach(() => {
  localStorage.clear()
  loadPresets()
})

const stored = (): Preset[] => JSON.parse(localStorage.getItem(PRESETS_KEY) ?? '[]')

function exchange(presets: Array<Partial<Preset>>): string {
  return JSON.stringify({ version: 1, exportedAt: '2024-01-01T00:00:00.000Z', presets })
}

describe('preset store', () => {
  it('saves newest first, overwrites in place, renames, deletes; all page types in one stored list', () => {
    const search = usePresetStore('search')
    const content = usePresetStore('contentSearch')
    const a = search.savePreset('  Big files ', { size_left: 100 })
    content.savePreset('Big files', { q: 1 })
    const b = search.savePreset('Docs', { kind: 1 })
    expect(search.presets.value.map((p) => p.name)).toEqual(['Docs', 'Big files'])
    expect(content.presets.value.map((p) => p.name)).toEqual(['Big files'])
    expect(stored().map((p) => p.pageType)).toEqual(['search', 'contentSearch', 'search'])

    const over = search.savePreset('Big', { size_left: 200 }, a.id)
    expect(over).toMatchObject({ id: a.id, name: 'Big', createdAt: a.createdAt, params: { size_left: 200 } })
    expect(search.presets.value.map((p) => p.id)).toEqual([b.id, a.id])

    search.renamePreset(b.id, ' Documents ')
    search.deletePreset(a.id)
    expect(stored().filter((p) => p.pageType === 'search').map((p) => p.name)).toEqual(['Documents'])
  })

  it('is shared: a change through one store shows in every store of the page type', () => {
    const first = usePresetStore('search')
    const second = usePresetStore('search')
    first.savePreset('Shared', {})
    expect(second.presets.value.map((p) => p.name)).toEqual(['Shared'])
  })

  it('keeps 100 presets in all: the 101st drops whichever stands last, of any page type', () => {
    const search = usePresetStore('search')
    const launcher = usePresetStore('quickLauncher')
    launcher.savePreset('oldest', {})
    for (let i = 0; i < 99; i++) search.savePreset(`p${i}`, {})
    expect(stored()).toHaveLength(100)
    search.savePreset('p99', {})
    expect(stored()).toHaveLength(100)
    expect(launcher.presets.value).toEqual([])
    expect(stored()[0].name).toBe('p99')
  })

  it('checks names per page type and finds the first free numbered name', () => {
    const search = usePresetStore('search')
    const x = search.savePreset('X', {})
    search.savePreset('X (1)', {})
    usePresetStore('contentSearch').savePreset('Y', {})
    expect(search.isNameExists(' X ')).toBe(true)
    expect(search.isNameExists('X', x.id)).toBe(false)
    expect(search.isNameExists('Y')).toBe(false)
    expect(search.generateUniqueName('X')).toBe('X (2)')
    expect(search.generateUniqueName('Z')).toBe('Z')
  })

  it('exports all presets of the page type, or the chosen ones, as an indented exchange text', () => {
    const search = usePresetStore('search')
    const a = search.savePreset('A', { path: '/a' })
    search.savePreset('B', {})
    usePresetStore('contentSearch').savePreset('C', {})
    const all = JSON.parse(search.exportPresets())
    expect(all.version).toBe(1)
    expect(Number.isNaN(Date.parse(all.exportedAt))).toBe(false)
    expect(all.presets.map((p: Preset) => p.name)).toEqual(['B', 'A'])
    expect(search.exportPresets([a.id])).toContain('\n  "presets": [')
    expect(JSON.parse(search.exportPresets([a.id])).presets).toEqual([a])
  })

  it.each([
    ['search', undefined, 'presets-file-search.json'],
    ['contentSearch', undefined, 'presets-content-search.json'],
    ['quickLauncher', undefined, 'presets-quick-launcher.json'],
    ['search', 'Mine', 'preset-Mine.json'],
  ] as const)('file name for %s %s is %s', (pageType, name, file) => {
    const single = name ? ({ name } as Preset) : undefined
    expect(presetExportFileName(pageType, single)).toBe(file)
  })
})

describe('preset import', () => {
  const file = exchange([
    { id: 'f1', name: 'Alpha', pageType: 'search', createdAt: 1, updatedAt: 1, params: { path: '/new' } },
    { id: 'f2', name: 'Beta', pageType: 'search', createdAt: 2, updatedAt: 2, params: {} },
    { id: 'f3', name: 'Other', pageType: 'contentSearch', createdAt: 3, updatedAt: 3, params: {} },
    { id: 'f4', name: 'Gamma', pageType: 'search', createdAt: 4, updatedAt: 4, params: {} },
  ])

  it.each<[ConflictChoice, { imported: number; skipped: number }, string[]]>([
    ['skip', { imported: 2, skipped: 1 }, ['Gamma', 'Beta', 'Alpha']],
    ['rename', { imported: 3, skipped: 0 }, ['Gamma', 'Beta', 'Alpha (1)', 'Alpha']],
    ['overwrite', { imported: 3, skipped: 0 }, ['Gamma', 'Beta', 'Alpha']],
  ])('a clash answered "%s" counts %o', async (choice, counts, names) => {
    const search = usePresetStore('search')
    const existing = search.savePreset('Alpha', { path: '/old' })
    const asked: string[] = []
    const result = await search.importPresets(file, async (name) => {
      asked.push(name)
      return choice
    })
    expect(result).toEqual(counts)
    expect(asked).toEqual(['Alpha'])
    expect(stored().map((p) => p.name)).toEqual(names)
    expect(stored().some((p) => p.pageType === 'contentSearch')).toBe(false)
    expect(stored().some((p) => ['f1', 'f2', 'f4'].includes(p.id))).toBe(false)
    const alpha = stored().find((p) => p.name === 'Alpha')!
    expect(alpha.id).toBe(existing.id)
    expect(alpha.params.path).toBe(choice === 'overwrite' ? '/new' : '/old')
  })

  it('skips a clash when no question can be asked', async () => {
    const search = usePresetStore('search')
    search.savePreset('Beta', {})
    expect(await search.importPresets(file)).toEqual({ imported: 2, skipped: 1 })
    expect(await search.importPresets(file, () => Promise.reject(new Error('closed')))).toEqual({ imported: 0, skipped: 3 })
  })

  it('counts nothing for a file without presets of the page type', async () => {
    expect(await usePresetStore('quickLauncher').importPresets(file)).toEqual({ imported: 0, skipped: 0 })
  })

  it.each([
    ['{"version":1}', 'Invalid format: missing presets array'],
    ['{"presets":{}}', 'Invalid format: missing presets array'],
    ['null', 'Invalid format: missing presets array'],
    ['{oops', /^Parse error: /],
    [exchange([{ name: 'ok', pageType: 'search' }, { pageType: 'search', params: {} }]), /^Invalid format/],
    [exchange([{ name: 'ok', pageType: 'search', params: 'x' as never }]), /^Invalid format/],
  ])('rejects %s and leaves the stored list unchanged', async (text, message) => {
    const search = usePresetStore('search')
    search.savePreset('Kept', {})
    const before = localStorage.getItem(PRESETS_KEY)
    await expect(search.importPresets(text)).rejects.toThrow(message)
    expect(localStorage.getItem(PRESETS_KEY)).toBe(before)
    expect(search.presets.value.map((p) => p.name)).toEqual(['Kept'])
  })

  it('keeps 100 presets after an import', async () => {
    const search = usePresetStore('search')
    for (let i = 0; i < 99; i++) search.savePreset(`p${i}`, {})
    expect(await search.importPresets(file)).toEqual({ imported: 3, skipped: 0 })
    expect(stored()).toHaveLength(100)
    expect(stored()[0].name).toBe('Gamma')
  })
})

describe('stored list', () => {
  it.each(['{', '"text"'])('an unreadable list %s counts as empty', (text) => {
    localStorage.setItem(PRESETS_KEY, text)
    const spy = vi.spyOn(console, 'error').mockImplementation(() => {})
    loadPresets()
    expect(usePresetStore('search').presets.value).toEqual([])
    spy.mockRestore()
  })
})
