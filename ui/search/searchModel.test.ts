import { describe, expect, it } from 'vitest'
import { EXTENSION_CATEGORIES, defaultSearchForm, extCategoryOfList, type SearchForm } from './searchModel'
import {
  SEARCH_PREF_KEYS,
  chooseExtCategory,
  readSearchForm,
  writeSearchPref,
  type KeptField,
  type KeyValueStore,
} from './searchPrefs'

function memoryStore(entries: Record<string, string> = {}): KeyValueStore & { map: Map<string, string> } {
  const map = new Map(Object.entries(entries))
  return {
    map,
    getItem: (key) => map.get(key) ?? null,
    setItem: (key, value) => void map.set(key, value),
    removeItem: (key) => void map.delete(key),
  }
}

describe('extension categories', () => {
  it.each([
    ['audio', 'Audio', 40, 'aac', 'wma'],
    ['compressed', 'Compressed', 43, '7z', 'zip'],
    ['document', 'Document', 69, 'asm', 'xsl'],
    ['executable', 'Executable', 9, 'bat', 'vbs'],
    ['image', 'Image', 34, 'ani', 'wmf'],
    ['video', 'Video', 75, '3g2', 'wvx'],
  ])('%s (%s) sends %i extensions from %s to %s', (value, label, count, first, last) => {
    const index = EXTENSION_CATEGORIES.findIndex((c) => c.value === value)
    const category = EXTENSION_CATEGORIES[index]
    expect(index).toBe(['audio', 'compressed', 'document', 'executable', 'image', 'video'].indexOf(value))
    expect(category.label).toBe(label)
    expect(category.extensions).toHaveLength(count)
    expect([category.extensions[0], category.extensions.at(-1)]).toEqual([first, last])
    expect(new Set(category.extensions).size).toBe(count)
    expect(category.extensions.filter((e) => !/^[a-z0-9]+$/.test(e))).toEqual([])
  })

  it('lists the thirty split-archive parts between jar and rar', () => {
    const list = EXTENSION_CATEGORIES[1].extensions
    const jar = list.indexOf('jar')
    expect(list.slice(jar, jar + 32)).toEqual(['jar', ...Array.from({ length: 30 }, (_, i) => `r${i < 10 ? '0' : ''}${i}`), 'rar'])
  })

  it.each<[string, string[], Pick<SearchForm, 'extCategory' | 'customExts'>]>([
    ['a whole category in another order', [...EXTENSION_CATEGORIES[3].extensions].reverse(), { extCategory: 'executable', customExts: '' }],
    ['a category short of one entry', EXTENSION_CATEGORIES[3].extensions.slice(1), { extCategory: 'custom', customExts: EXTENSION_CATEGORIES[3].extensions.slice(1).join(',') }],
    ['an own list', ['md', 'TXT'], { extCategory: 'custom', customExts: 'md,TXT' }],
    ['an empty list', [], { extCategory: '', customExts: '' }],
  ])('reads %s back into the form', (_, ext, fields) => {
    expect(extCategoryOfList(ext)).toEqual(fields)
  })
})

describe('kept options', () => {
  it('builds the defaults from an empty store', () => {
    expect(readSearchForm(memoryStore())).toEqual(defaultSearchForm())
  })

  it('reads back every field it wrote', () => {
    const store = memoryStore()
    const written: SearchForm = {
      ...defaultSearchForm(),
      mode: 'regex',
      search_by: 'full_path',
      case_sensitive: true,
      sort_by: 'size',
      sort_asc: true,
      content_plugin: ['pinyin_first_letter', 'pinyin'],
      modified_left: new Date('2024-03-05T09:07:03Z'),
      modified_right: new Date('2024-04-01T00:00:00Z'),
      size_left: 0,
      size_right: 2.5,
      path_mode: 'regex',
      wildcard_options: ['match_suffix', 'ignore_punctuation'],
      kind: 2,
      extCategory: 'custom',
      customExts: 'md, txt',
      load_icons: false,
    }
    for (const field of Object.keys(SEARCH_PREF_KEYS) as KeptField[]) writeSearchPref(store, written, field)
    expect(store.map.get('sortAscPref')).toBe('true')
    expect(store.map.get('contentPlugins')).toBe('["pinyin_first_letter","pinyin"]')
    expect(store.map.get('kindPref')).toBe('2')
    expect(store.map.get('sizeFromPref')).toBe('0')
    expect(store.map.get('modifiedFromPref')).toBe('2024-03-05T09:07:03.000Z')
    expect(readSearchForm(store)).toEqual(written)
  })

  it('removes cleared dates and sizes', () => {
    const store = memoryStore({ modifiedFromPref: '2024-03-05T09:07:03.000Z', sizeToPref: '3' })
    const form = { ...defaultSearchForm(), modified_left: null, size_right: null }
    writeSearchPref(store, form, 'modified_left')
    writeSearchPref(store, form, 'size_right')
    expect([...store.map.keys()]).toEqual([])
  })

  it.each([
    ['modePref', 'glob', 'mode', 'wildcard'],
    ['kindPref', '7', 'kind', 0],
    ['contentPlugins', '[broken', 'content_plugin', ['']],
    ['contentPlugins', '[]', 'content_plugin', []],
    ['wildcardOptions', '{"a":1}', 'wildcard_options', []],
    ['wildcardOptions', '["match_prefix","x","match_prefix"]', 'wildcard_options', ['match_prefix']],
    ['modifiedFromPref', 'yesterday', 'modified_left', null],
    ['sizeFromPref', '', 'size_left', null],
    ['sizeFromPref', 'ten', 'size_left', null],
    ['sizeFromPref', '-1', 'size_left', null],
    ['loadIcons', 'maybe', 'load_icons', true],
    ['loadIcons', 'false', 'load_icons', false],
    ['extCategory', 'music', 'extCategory', ''],
  ])('reads %s = %j as %s %j', (key, text, field, value) => {
    expect(readSearchForm(memoryStore({ [key]: text }))[field as keyof SearchForm]).toEqual(value)
  })

  it('brings the kept custom list back only with the custom category', () => {
    const store = memoryStore({ customExts: 'md,txt' })
    const form = defaultSearchForm()
    chooseExtCategory(store, form, 'custom')
    expect(form).toMatchObject({ extCategory: 'custom', customExts: 'md,txt' })
    chooseExtCategory(store, form, 'image')
    expect(form).toMatchObject({ extCategory: 'image', customExts: '' })
    expect(store.map.get('extCategory')).toBe('image')
    expect(store.map.has('customExts')).toBe(false)
    chooseExtCategory(store, form, 'custom')
    expect(form.customExts).toBe('')
  })
})
