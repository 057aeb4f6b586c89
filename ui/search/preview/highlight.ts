// Syntax colouring for the preview. The highlighter starts with a light and a dark theme and a
// few common languages; every other language is fetched the first time a file needs it. Only
// the languages the preview maps keys to are listed, so the build holds no other grammar.
import type { HighlighterCore, LanguageRegistration } from 'shiki/core'
import { sanitizeHtml } from '../../shell/sanitize'

export const LIGHT_THEME = 'github-light'
export const DARK_THEME = 'github-dark'

const STARTING_LANGUAGES = ['javascript', 'typescript', 'json', 'python', 'shellscript', 'c', 'cpp', 'css', 'xml', 'yaml']

type LanguageLoader = () => Promise<{ default: LanguageRegistration[] }>

export const LANGUAGE_LOADERS: Readonly<Record<string, LanguageLoader>> = {
  'javascript': () => import('shiki/langs/javascript.mjs'),
  'typescript': () => import('shiki/langs/typescript.mjs'),
  'vue': () => import('shiki/langs/vue.mjs'),
  'css': () => import('shiki/langs/css.mjs'),
  'scss': () => import('shiki/langs/scss.mjs'),
  'sass': () => import('shiki/langs/sass.mjs'),
  'less': () => import('shiki/langs/less.mjs'),
  'stylus': () => import('shiki/langs/stylus.mjs'),
  'json': () => import('shiki/langs/json.mjs'),
  'xml': () => import('shiki/langs/xml.mjs'),
  'yaml': () => import('shiki/langs/yaml.mjs'),
  'toml': () => import('shiki/langs/toml.mjs'),
  'ini': () => import('shiki/langs/ini.mjs'),
  'python': () => import('shiki/langs/python.mjs'),
  'java': () => import('shiki/langs/java.mjs'),
  'kotlin': () => import('shiki/langs/kotlin.mjs'),
  'scala': () => import('shiki/langs/scala.mjs'),
  'groovy': () => import('shiki/langs/groovy.mjs'),
  'c': () => import('shiki/langs/c.mjs'),
  'cpp': () => import('shiki/langs/cpp.mjs'),
  'csharp': () => import('shiki/langs/csharp.mjs'),
  'fsharp': () => import('shiki/langs/fsharp.mjs'),
  'vb': () => import('shiki/langs/vb.mjs'),
  'php': () => import('shiki/langs/php.mjs'),
  'ruby': () => import('shiki/langs/ruby.mjs'),
  'go': () => import('shiki/langs/go.mjs'),
  'rust': () => import('shiki/langs/rust.mjs'),
  'swift': () => import('shiki/langs/swift.mjs'),
  'dart': () => import('shiki/langs/dart.mjs'),
  'lua': () => import('shiki/langs/lua.mjs'),
  'sql': () => import('shiki/langs/sql.mjs'),
  'shellscript': () => import('shiki/langs/shellscript.mjs'),
  'fish': () => import('shiki/langs/fish.mjs'),
  'bat': () => import('shiki/langs/bat.mjs'),
  'powershell': () => import('shiki/langs/powershell.mjs'),
  'r': () => import('shiki/langs/r.mjs'),
  'julia': () => import('shiki/langs/julia.mjs'),
  'perl': () => import('shiki/langs/perl.mjs'),
  'tcl': () => import('shiki/langs/tcl.mjs'),
  'viml': () => import('shiki/langs/viml.mjs'),
  'docker': () => import('shiki/langs/docker.mjs'),
  'make': () => import('shiki/langs/make.mjs'),
  'cmake': () => import('shiki/langs/cmake.mjs'),
  'tex': () => import('shiki/langs/tex.mjs'),
  'bibtex': () => import('shiki/langs/bibtex.mjs'),
  'asm': () => import('shiki/langs/asm.mjs'),
  'haskell': () => import('shiki/langs/haskell.mjs'),
  'elm': () => import('shiki/langs/elm.mjs'),
  'clojure': () => import('shiki/langs/clojure.mjs'),
  'common-lisp': () => import('shiki/langs/common-lisp.mjs'),
  'scheme': () => import('shiki/langs/scheme.mjs'),
  'racket': () => import('shiki/langs/racket.mjs'),
  'ocaml': () => import('shiki/langs/ocaml.mjs'),
  'erlang': () => import('shiki/langs/erlang.mjs'),
  'elixir': () => import('shiki/langs/elixir.mjs'),
  'crystal': () => import('shiki/langs/crystal.mjs'),
  'nim': () => import('shiki/langs/nim.mjs'),
  'zig': () => import('shiki/langs/zig.mjs'),
}

let highlighterPromise: Promise<HighlighterCore> | null = null

function startHighlighter(): Promise<HighlighterCore> {
  highlighterPromise ??= (async () => {
    const [{ createHighlighterCore }, { createJavaScriptRegexEngine }] = await Promise.all([
      import('shiki/core'),
      import('shiki/engine/javascript'),
    ])
    return createHighlighterCore({
      themes: [import('shiki/themes/github-light.mjs'), import('shiki/themes/github-dark.mjs')],
      langs: STARTING_LANGUAGES.map((id) => LANGUAGE_LOADERS[id]().then((m) => m.default)),
      engine: createJavaScriptRegexEngine(),
    })
  })()
  // A failed start is not kept: the next file tries again.
  highlighterPromise.catch(() => {
    highlighterPromise = null
  })
  return highlighterPromise
}

async function ensureLanguage(highlighter: HighlighterCore, language: string): Promise<string> {
  if (language === 'text') return 'text'
  if (highlighter.getLoadedLanguages().includes(language)) return language
  const loader = LANGUAGE_LOADERS[language]
  if (!loader) return 'text'
  try {
    await highlighter.loadLanguage((await loader()).default)
    return language
  } catch (err) {
    console.warn(`Highlighter could not load ${language}; showing plain text:`, err)
    return 'text'
  }
}

/**
 * The code as coloured markup in the light or dark theme (sanitized like all markup built from
 * a file). Rejects when the highlighter cannot start or fails; the caller then shows
 * `escapedBlock(code)`.
 */
export async function highlightCode(code: string, language: string, dark: boolean): Promise<string> {
  const highlighter = await startHighlighter()
  const lang = await ensureLanguage(highlighter, language)
  const theme = dark ? DARK_THEME : LIGHT_THEME
  let html: string
  try {
    html = highlighter.codeToHtml(code, { lang, theme })
  } catch (err) {
    // A grammar whose patterns the regular-expression engine cannot compile fails here.
    if (lang === 'text') throw err
    console.warn(`Highlighter failed on ${lang}; showing plain text:`, err)
    html = highlighter.codeToHtml(code, { lang: 'text', theme })
  }
  return sanitizeHtml(`<div class="code-view">${html}</div>`)
}

const ESCAPES: Readonly<Record<string, string>> = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '"': '&quot;',
  "'": '&#39;',
}

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ESCAPES[c])
}

/** The text in a preformatted block, every character shown as itself. */
export function escapedBlock(code: string): string {
  return `<pre class="plain-code"><code>${escapeHtml(code)}</code></pre>`
}
