// The name search's records and form: result rows, the form with its options
// and defaults, and the extension categories.

/** One file or folder in any result list, as the service sends it. */
export interface FileEntry {
  name: string
  /** "local" names the service the client is connected to. */
  server_name: string
  /** Separator "/" or, on Windows machines, "\". */
  full_path: string
  /** Bytes. */
  size: number
  /** FILETIME ticks (see format.ts). */
  modified: number
  folder: boolean
  ext?: string
  /** Set by the client: the icon image's address when icons are loaded, else null. */
  icon?: string | null
  /** Content search only. */
  score?: number
  snippet?: string
}

/** Answer of /api/search (and of content search and the quick launcher). */
export interface SearchResponse {
  total: number
  data: FileEntry[]
}

export type SearchMode = 'regex' | 'wildcard'
export type SearchBy = 'name' | 'full_path'
export type SortBy = 'name' | 'full_path' | 'size' | 'modified' | 'ext'
/** The empty string is the base plugin. */
export type ContentPlugin = '' | 'pinyin' | 'pinyin_first_letter'
export type WildcardOption =
  | 'match_prefix'
  | 'match_suffix'
  | 'match_whole_word'
  | 'match_diacritics'
  | 'ignore_punctuation'
  | 'ignore_whitespace'
/** 0 folders and files, 1 folders only, 2 files only. */
export type Kind = 0 | 1 | 2
export type NamedExtCategory = 'audio' | 'compressed' | 'document' | 'executable' | 'image' | 'video'
/** The empty string is "no category". */
export type ExtCategory = '' | NamedExtCategory | 'custom'

/** State of the Search view's query box, path box and advanced options. */
export interface SearchForm {
  search_content: string
  mode: SearchMode
  search_by: SearchBy
  case_sensitive: boolean
  sort_by: SortBy
  sort_asc: boolean
  content_plugin: ContentPlugin[]
  modified_left: Date | null
  modified_right: Date | null
  /** Megabytes; fractions allowed. */
  size_left: number | null
  size_right: number | null
  path: string
  path_mode: SearchMode
  wildcard_options: WildcardOption[]
  kind: Kind
  extCategory: ExtCategory
  /** Comma-separated extensions, used with the custom category. */
  customExts: string
  load_icons: boolean
}

export function defaultSearchForm(): SearchForm {
  return {
    search_content: '',
    mode: 'wildcard',
    search_by: 'name',
    case_sensitive: false,
    sort_by: 'modified',
    sort_asc: false,
    content_plugin: [''],
    modified_left: null,
    modified_right: null,
    size_left: null,
    size_right: null,
    path: '',
    path_mode: 'wildcard',
    wildcard_options: [],
    kind: 0,
    extCategory: '',
    customExts: '',
    load_icons: true,
  }
}

/** A choice of a select or check-box group with its catalogue label key. */
export interface Choice<T> {
  value: T
  labelKey: string
}

export const MODE_CHOICES: readonly Choice<SearchMode>[] = [
  { value: 'regex', labelKey: 'search.regex' },
  { value: 'wildcard', labelKey: 'search.wildcard' },
]

export const PATH_MODE_CHOICES: readonly Choice<SearchMode>[] = [
  { value: 'wildcard', labelKey: 'search.wildcard' },
  { value: 'regex', labelKey: 'search.regex' },
]

export const SEARCH_BY_CHOICES: readonly Choice<SearchBy>[] = [
  { value: 'name', labelKey: 'search.nameOption' },
  { value: 'full_path', labelKey: 'search.fullPathOption' },
]

export const SORT_BY_CHOICES: readonly Choice<SortBy>[] = [
  { value: 'name', labelKey: 'search.nameSort' },
  { value: 'full_path', labelKey: 'search.fullPathSort' },
  { value: 'size', labelKey: 'search.sizeSort' },
  { value: 'modified', labelKey: 'search.modifiedSort' },
  { value: 'ext', labelKey: 'search.extSort' },
]

export const CONTENT_PLUGIN_CHOICES: readonly Choice<ContentPlugin>[] = [
  { value: '', labelKey: 'search.base' },
  { value: 'pinyin', labelKey: 'search.pinyin' },
  { value: 'pinyin_first_letter', labelKey: 'search.pinyinFirstLetter' },
]

export const WILDCARD_OPTION_CHOICES: readonly Choice<WildcardOption>[] = [
  { value: 'match_prefix', labelKey: 'search.matchPrefix' },
  { value: 'match_suffix', labelKey: 'search.matchSuffix' },
  { value: 'match_whole_word', labelKey: 'search.matchWholeWord' },
  { value: 'match_diacritics', labelKey: 'search.matchDiacritics' },
  { value: 'ignore_punctuation', labelKey: 'search.ignorePunctuation' },
  { value: 'ignore_whitespace', labelKey: 'search.ignoreWhitespace' },
]

export const KIND_CHOICES: readonly Choice<Kind>[] = [
  { value: 0, labelKey: 'search.folderAndFile' },
  { value: 1, labelKey: 'search.folder' },
  { value: 2, labelKey: 'search.file' },
]

export interface ExtensionCategory {
  value: NamedExtCategory
  /** Fixed English, not a catalogue text. */
  label: string
  /** Lower case, without dots, in the order they are sent. */
  extensions: readonly string[]
}

const words = (text: string): string[] => text.split(' ')

/** r00 to r29: the parts of a split RAR archive. */
const rarParts = Array.from({ length: 30 }, (_, i) => `r${String(i).padStart(2, '0')}`)

/** In the order the select shows them; custom follows them there. */
export const EXTENSION_CATEGORIES: readonly ExtensionCategory[] = [
  {
    value: 'audio',
    label: 'Audio',
    extensions: words(
      'aac ac3 adt adts aif aifc aiff amr ape au cda dts ec3 fla flac lpcm m1a m2a m3u m3u8 m4a m4b m4p mid midi ' +
        'mka mp2 mp3 mpa mpc oga ogg opus ra rmi snd wav wax weba wma',
    ),
  },
  {
    value: 'compressed',
    label: 'Compressed',
    extensions: [...words('7z ace arj bz2 cab gz gzip jar'), ...rarParts, ...words('rar tar tgz z zip')],
  },
  {
    value: 'document',
    label: 'Document',
    extensions: words(
      'asm c cc chm cpp cs css csv cxx doc docm docx dot dotm dotx efu epub h hpp htm html hxx ini java js json ' +
        'lua md mht mhtml mobi odp ods odt pdf php pl potm potx ppam pps ppsm ppsx ppt pptm pptx ps1 xml pssc pub ' +
        'py rtf sldx sql tsv txt vb vsd wpd wps wri xlam xls xlsb xlsm xlsx xltm xltx xsl',
    ),
  },
  {
    value: 'executable',
    label: 'Executable',
    extensions: words('bat cmd exe msi msp msu ps1 scr vbs'),
  },
  {
    value: 'image',
    label: 'Image',
    extensions: words(
      'ani apng avif avifs bmp bpg cur dds gif heic heics heif heifs hif ico jfi jfif jif jpe jpeg jpg jxl jxr ' +
        'pcx png psb psd svg tga tif tiff wdp webp wmf',
    ),
  },
  {
    value: 'video',
    label: 'Video',
    extensions: words(
      '3g2 3gp 3gp2 3gpp amv asf asx avi bdmv bik d2v divx drc dsa dsm dss dsv evo f4v flc fli flic flv hdmov ifo ' +
        'ivf m1v m2p m2t m2ts m2v m4v mkv mod mov mp2v mp4 mp4v mpe mpeg mpg mpls mpv2 mpv4 mts ogm ogv ogx pss pva ' +
        'qt ram ratdvd rm rmm rmvb roq rpm smil smk swf tod tp tpr ts tts uvu vob vp6 webm wm wmp wmv wmx wvx',
    ),
  },
]

export function categoryExtensions(value: string): readonly string[] | undefined {
  return EXTENSION_CATEGORIES.find((c) => c.value === value)?.extensions
}

/**
 * Reads an `ext` list back into the form's category fields: the first category
 * whose list has as many entries and holds every entry; otherwise custom with
 * the entries joined by ",". An empty list sets no category.
 */
export function extCategoryOfList(ext: readonly string[]): Pick<SearchForm, 'extCategory' | 'customExts'> {
  if (ext.length === 0) return { extCategory: '', customExts: '' }
  const match = EXTENSION_CATEGORIES.find(
    (c) => c.extensions.length === ext.length && ext.every((e) => c.extensions.includes(e)),
  )
  return match ? { extCategory: match.value, customExts: '' } : { extCategory: 'custom', customExts: ext.join(',') }
}
