// Which viewer shows a file, decided from its name alone.

export type PreviewKind =
  | 'image'
  | 'office-docx'
  | 'office-excel'
  | 'office-pptx'
  | 'office-pdf'
  | 'markdown'
  | 'html'
  | 'video'
  | 'code'
  | 'text'
  | 'unsupported'

const words = (text: string): readonly string[] => text.trim().split(/\s+/)

/** Tried in this order; the first list holding the key wins. */
const KIND_KEYS: ReadonlyArray<readonly [PreviewKind, readonly string[]]> = [
  ['image', words('jpg jpeg png gif bmp webp svg ico tiff tif avif heic heif')],
  ['office-docx', words('docx doc')],
  ['office-excel', words('xlsx xls csv')],
  ['office-pptx', words('pptx ppt')],
  ['office-pdf', words('pdf')],
  ['markdown', words('md markdown mdown mkd mdx')],
  ['html', words('html htm xhtml')],
  ['video', words('mp4 webm ogg ogv avi mov wmv flv mkv m4v 3gp f4v mp3 wav flac aac m4a oga wma')],
  [
    'code',
    words(`js mjs cjs ts tsx jsx vue css scss sass less stylus json jsonc json5 xml yaml yml toml ini cfg conf
      py pyx pyw java kt scala groovy c h cpp cxx cc hpp hxx cs fs vb php phtml rb erb go rs swift dart lua
      sql mysql pgsql sqlite plsql sh bash zsh fish bat cmd ps1 psm1 r rmd jl pl pm tcl vim vimrc dockerfile
      docker makefile cmake gradle ant tex latex bib asm s hs lhs elm clj cljs edn lisp scm rkt ml mli ocaml
      erl hrl ex exs cr nim nims zig`),
  ],
  [
    'text',
    words(`txt text log out err trace debug readme license changelog authors contributors todo gitignore
      gitattributes dockerignore npmignore env envrc profile bashrc zshrc hosts htaccess htpasswd robots
      properties config settings prefs manifest lockfile version info srt vtt ass ssa sub`),
  ],
]

/** Text after the last "." of the name, lower-cased; the whole name when it has no ".". */
export function detectionKey(name: string): string {
  const dot = name.lastIndexOf('.')
  return (dot === -1 ? name : name.slice(dot + 1)).toLowerCase()
}

export function previewKind(name: string): PreviewKind {
  const key = detectionKey(name)
  for (const [kind, keys] of KIND_KEYS) if (keys.includes(key)) return kind
  return 'unsupported'
}

/** Kinds whose text the dialog fetches itself; the others hand the address to a viewer. */
export function isTextKind(kind: PreviewKind): boolean {
  return kind === 'code' || kind === 'text' || kind === 'markdown' || kind === 'html'
}

/**
 * Keys whose bytes are in a binary format that no browser-side viewer reads (the old
 * word-processor, spreadsheet and presentation formats). They are shown as a viewer failure.
 */
export const UNREADABLE_OFFICE_KEYS: ReadonlySet<string> = new Set(['doc', 'xls', 'ppt'])

const MEDIA_TYPES: Readonly<Record<string, string>> = {
  mp4: 'video/mp4',
  m4v: 'video/mp4',
  webm: 'video/webm',
  ogg: 'video/ogg',
  ogv: 'video/ogg',
  avi: 'video/avi',
  mov: 'video/quicktime',
  wmv: 'video/x-ms-wmv',
  flv: 'video/x-flv',
  mkv: 'video/x-matroska',
  '3gp': 'video/3gpp',
  f4v: 'video/x-f4v',
  mp3: 'audio/mpeg',
  wav: 'audio/wav',
  flac: 'audio/flac',
  aac: 'audio/aac',
  m4a: 'audio/mp4',
  oga: 'audio/ogg',
  wma: 'audio/x-ms-wma',
}

/** Media type of the player's source. */
export function mediaType(name: string): string {
  const key = detectionKey(name)
  return Object.hasOwn(MEDIA_TYPES, key) ? MEDIA_TYPES[key] : `video/${key}`
}

/** Keys highlighted as the language of another key. */
const LANGUAGE_ALIASES: Readonly<Record<string, string>> = {
  jsx: 'js',
  mjs: 'js',
  cjs: 'js',
  tsx: 'ts',
  h: 'c',
  cc: 'cpp',
  cxx: 'cpp',
  hpp: 'cpp',
  hxx: 'cpp',
  pyx: 'py',
  pyw: 'py',
  erb: 'rb',
  phtml: 'php',
  mysql: 'sql',
  pgsql: 'sql',
  sqlite: 'sql',
  plsql: 'sql',
  sh: 'bash',
  zsh: 'bash',
  cmd: 'bat',
  psm1: 'ps1',
  rmd: 'r',
  pm: 'pl',
  vimrc: 'vim',
  docker: 'dockerfile',
  gradle: 'groovy',
  ant: 'xml',
  latex: 'tex',
  s: 'asm',
  lhs: 'hs',
  cljs: 'clj',
  edn: 'clj',
  mli: 'ml',
  hrl: 'erl',
  exs: 'ex',
  nims: 'nim',
  cfg: 'ini',
  conf: 'ini',
  jsonc: 'json',
  json5: 'json',
  yml: 'yaml',
}

/** The highlighter's identifier for each key that names a language of its own. */
const LANGUAGE_IDS: Readonly<Record<string, string>> = {
  js: 'javascript',
  ts: 'typescript',
  vue: 'vue',
  css: 'css',
  scss: 'scss',
  sass: 'sass',
  less: 'less',
  stylus: 'stylus',
  json: 'json',
  xml: 'xml',
  yaml: 'yaml',
  toml: 'toml',
  ini: 'ini',
  py: 'python',
  java: 'java',
  kt: 'kotlin',
  scala: 'scala',
  groovy: 'groovy',
  c: 'c',
  cpp: 'cpp',
  cs: 'csharp',
  fs: 'fsharp',
  vb: 'vb',
  php: 'php',
  rb: 'ruby',
  go: 'go',
  rs: 'rust',
  swift: 'swift',
  dart: 'dart',
  lua: 'lua',
  sql: 'sql',
  bash: 'shellscript',
  fish: 'fish',
  bat: 'bat',
  ps1: 'powershell',
  r: 'r',
  jl: 'julia',
  pl: 'perl',
  tcl: 'tcl',
  vim: 'viml',
  dockerfile: 'docker',
  makefile: 'make',
  cmake: 'cmake',
  tex: 'tex',
  bib: 'bibtex',
  asm: 'asm',
  hs: 'haskell',
  elm: 'elm',
  clj: 'clojure',
  lisp: 'common-lisp',
  scm: 'scheme',
  rkt: 'racket',
  ml: 'ocaml',
  ocaml: 'ocaml',
  erl: 'erlang',
  ex: 'elixir',
  cr: 'crystal',
  nim: 'nim',
  zig: 'zig',
}

/** The highlighter language of a "code" file, or "text" when the key names none. */
export function highlightLanguage(name: string): string {
  const key = detectionKey(name)
  const base = Object.hasOwn(LANGUAGE_ALIASES, key) ? LANGUAGE_ALIASES[key] : key
  return Object.hasOwn(LANGUAGE_IDS, base) ? LANGUAGE_IDS[base] : 'text'
}

/** Every language identifier the mapping can give (besides "text"). */
export function mappedLanguages(): string[] {
  return [...new Set(Object.values(LANGUAGE_IDS))]
}
