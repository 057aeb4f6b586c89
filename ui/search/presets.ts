/**
 * Named option sets. All presets of every page type form one list in the local store under
 * "search_presets" (at most 100, newest first), read the first time any preset component opens
 * and shared by all of them, so a change shows everywhere at once. Each store sees only the
 * presets of its page type.
 *
 *   const store = usePresetStore('search')
 *   store.presets.value                           // this page type's presets, in list order
 *   store.savePreset('Big files', params)         // or with an id: overwrite that preset
 *   await store.importPresets(text, askOnConflict) // → { imported, skipped }
 */
import { computed, ref, type ComputedRef } from 'vue'
import { newEntryId, plainCopy } from './history'

export type PageType = 'search' | 'contentSearch' | 'quickLauncher'

export interface Preset {
  id: string
  name: string
  pageType: PageType
  createdAt: number
  updatedAt: number
  params: Record<string, unknown>
}

export interface PresetExchangeFile {
  version: 1
  exportedAt: string
  presets: Preset[]
}

export type ConflictChoice = 'skip' | 'rename' | 'overwrite'
/** Asked once per clashing preset; a rejection counts as "skip". */
export type ConflictQuestion = (name: string) => Promise<ConflictChoice>

export interface ImportCounts {
  imported: number
  skipped: number
}

export const PRESETS_KEY = 'search_presets'
export const PRESET_LIMIT = 100

const EXPORT_NAMES: Readonly<Record<PageType, string>> = {
  search: 'file-search',
  contentSearch: 'content-search',
  quickLauncher: 'quick-launcher',
}

const allPresets = ref<Preset[]>([])
let isLoaded = false

function isPreset(value: unknown): value is Preset {
  const v = value as Preset | null
  return typeof v === 'object' && v !== null && typeof v.id === 'string' && typeof v.name === 'string'
}

/** Reads the list from the local store again; an unreadable list counts as empty. */
export function loadPresets(): void {
  isLoaded = true
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(PRESETS_KEY) ?? '[]')
    allPresets.value = Array.isArray(parsed) ? parsed.filter(isPreset) : []
  } catch (err) {
    console.error('Failed to load search presets:', err)
    allPresets.value = []
  }
}

function savePresets(): void {
  try {
    localStorage.setItem(PRESETS_KEY, JSON.stringify(allPresets.value))
  } catch (err) {
    console.error('Failed to save search presets:', err)
  }
}

/** "presets-file-search.json" for all presets of a page type, "preset-{name}.json" for one. */
export function presetExportFileName(pageType: PageType, single?: Preset): string {
  return single ? `preset-${single.name}.json` : `presets-${EXPORT_NAMES[pageType]}.json`
}

/**
 * The preset entries of an exchange text, checked before anything changes: the text must be
 * JSON with a `presets` list, and every preset of this page type must have a non-blank name.
 * @throws Error "Parse error: …" or "Invalid format: …".
 */
function readExchangeText(text: string, pageType: PageType): Array<{ name: string; source: Record<string, unknown> }> {
  let data: unknown
  try {
    data = JSON.parse(text)
  } catch (err) {
    throw new Error('Parse error: ' + (err instanceof Error ? err.message : String(err)))
  }
  const list = (data as { presets?: unknown } | null)?.presets
  if (!Array.isArray(list)) throw new Error('Invalid format: missing presets array')
  const mine = list.filter((p) => (p as { pageType?: unknown } | null)?.pageType === pageType)
  return mine.map((p: Record<string, unknown>) => {
    if (typeof p.name !== 'string' || p.name.trim() === '') throw new Error('Invalid format: preset without a name')
    if (p.params !== undefined && (typeof p.params !== 'object' || p.params === null || Array.isArray(p.params))) {
      throw new Error('Invalid format: preset params must be an object')
    }
    return { name: p.name.trim(), source: p }
  })
}

export interface PresetStore {
  presets: ComputedRef<Preset[]>
  savePreset(name: string, params: Record<string, unknown>, id?: string): Preset
  deletePreset(id: string): void
  renamePreset(id: string, name: string): void
  isNameExists(name: string, excludeId?: string): boolean
  generateUniqueName(name: string): string
  exportPresets(ids?: string[]): string
  importPresets(text: string, ask?: ConflictQuestion): Promise<ImportCounts>
  loadPresets(): void
}

export function usePresetStore(pageType: PageType): PresetStore {
  if (!isLoaded) loadPresets()
  const presets = computed(() => allPresets.value.filter((p) => p.pageType === pageType))

  const findByName = (name: string, excludeId?: string) =>
    allPresets.value.find((p) => p.pageType === pageType && p.name === name && p.id !== excludeId)

  function isNameExists(name: string, excludeId?: string): boolean {
    return findByName(name.trim(), excludeId) !== undefined
  }

  function generateUniqueName(name: string): string {
    if (!isNameExists(name)) return name
    for (let n = 1; ; n++) if (!isNameExists(`${name} (${n})`)) return `${name} (${n})`
  }

  function savePreset(name: string, params: Record<string, unknown>, id?: string): Preset {
    const now = Date.now()
    const existing = id === undefined ? undefined : allPresets.value.find((p) => p.id === id)
    let saved: Preset
    if (existing) {
      saved = { ...existing, name: name.trim(), params: plainCopy(params), updatedAt: now }
      allPresets.value = allPresets.value.map((p) => (p.id === existing.id ? saved : p))
    } else {
      saved = { id: newEntryId(now), name: name.trim(), pageType, createdAt: now, updatedAt: now, params: plainCopy(params) }
      allPresets.value = [saved, ...allPresets.value].slice(0, PRESET_LIMIT)
    }
    savePresets()
    return saved
  }

  function deletePreset(id: string): void {
    allPresets.value = allPresets.value.filter((p) => p.id !== id)
    savePresets()
  }

  function renamePreset(id: string, name: string): void {
    const now = Date.now()
    allPresets.value = allPresets.value.map((p) => (p.id === id ? { ...p, name: name.trim(), updatedAt: now } : p))
    savePresets()
  }

  function exportPresets(ids?: string[]): string {
    const chosen = ids ? allPresets.value.filter((p) => ids.includes(p.id)) : presets.value
    const file: PresetExchangeFile = { version: 1, exportedAt: new Date().toISOString(), presets: plainCopy(chosen) }
    return JSON.stringify(file, null, 2)
  }

  async function importPresets(text: string, ask?: ConflictQuestion): Promise<ImportCounts> {
    const incoming = readExchangeText(text, pageType)
    const counts: ImportCounts = { imported: 0, skipped: 0 }
    for (const { name, source } of incoming) {
      const now = Date.now()
      const params = plainCopy((source.params as Record<string, unknown> | undefined) ?? {})
      const fresh = (presetName: string): Preset => ({
        id: newEntryId(now),
        name: presetName,
        pageType,
        createdAt: now,
        updatedAt: now,
        params,
      })
      const clash = findByName(name)
      if (!clash) {
        allPresets.value = [fresh(name), ...allPresets.value]
        counts.imported++
        continue
      }
      let choice: ConflictChoice = 'skip'
      if (ask) choice = await ask(name).catch((): ConflictChoice => 'skip')
      if (choice === 'overwrite') {
        const createdAt = typeof source.createdAt === 'number' ? source.createdAt : clash.createdAt
        const replacement: Preset = { id: clash.id, name, pageType, createdAt, updatedAt: now, params }
        allPresets.value = allPresets.value.map((p) => (p.id === clash.id ? replacement : p))
        counts.imported++
      } else if (choice === 'rename') {
        allPresets.value = [fresh(generateUniqueName(name)), ...allPresets.value]
        counts.imported++
      } else {
        counts.skipped++
      }
    }
    allPresets.value = allPresets.value.slice(0, PRESET_LIMIT)
    savePresets()
    return counts
  }

  return {
    presets,
    savePreset,
    deletePreset,
    renamePreset,
    isNameExists,
    generateUniqueName,
    exportPresets,
    importPresets,
    loadPresets,
  }
}
