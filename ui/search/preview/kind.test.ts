import { describe, expect, it } from 'vitest'
import { bundledLanguagesInfo } from 'shiki'
import { detectionKey, highlightLanguage, isTextKind, mappedLanguages, mediaType, previewKind } from './kind'

describe('previewKind', () => {
  it.each([
    ['README', 'readme', 'text'],
    ['LICENSE', 'license', 'text'],
    ['Makefile', 'makefile', 'code'],
    ['Dockerfile', 'dockerfile', 'code'],
    ['photo.JPG', 'jpg', 'image'],
    ['archive.tar.gz', 'gz', 'unsupported'],
    ['report.docx', 'docx', 'office-docx'],
    ['old.doc', 'doc', 'office-docx'],
    ['table.csv', 'csv', 'office-excel'],
    ['slides.PPTX', 'pptx', 'office-pptx'],
    ['manual.pdf', 'pdf', 'office-pdf'],
    ['notes.mdx', 'mdx', 'markdown'],
    ['page.htm', 'htm', 'html'],
    ['song.flac', 'flac', 'video'],
    ['clip.webm', 'webm', 'video'],
    ['.vimrc', 'vimrc', 'code'],
    ['.gitignore', 'gitignore', 'text'],
    ['trailing.', '', 'unsupported'],
    ['no-extension-at-all', 'no-extension-at-all', 'unsupported'],
  ])('%s has key %s and kind %s', (name, key, kind) => {
    expect(detectionKey(name)).toBe(key)
    expect(previewKind(name)).toBe(kind)
  })

  it.each([
    ['code', true],
    ['text', true],
    ['markdown', true],
    ['html', true],
    ['image', false],
    ['video', false],
    ['office-pdf', false],
    ['unsupported', false],
  ] as const)('%s is fetched by the dialog: %s', (kind, fetched) => {
    expect(isTextKind(kind)).toBe(fetched)
  })
})

describe('highlightLanguage', () => {
  it.each([
    ['App.jsx', 'javascript'],
    ['main.tsx', 'typescript'],
    ['util.h', 'c'],
    ['a.cc', 'cpp'],
    ['a.hxx', 'cpp'],
    ['m.pyw', 'python'],
    ['v.erb', 'ruby'],
    ['q.plsql', 'sql'],
    ['run.zsh', 'shellscript'],
    ['go.cmd', 'bat'],
    ['mod.psm1', 'powershell'],
    ['doc.rmd', 'r'],
    ['Lib.pm', 'perl'],
    ['.vimrc', 'viml'],
    ['Dockerfile', 'docker'],
    ['app.docker', 'docker'],
    ['Makefile', 'make'],
    ['build.gradle', 'groovy'],
    ['build.ant', 'xml'],
    ['paper.latex', 'tex'],
    ['refs.bib', 'bibtex'],
    ['boot.s', 'asm'],
    ['M.lhs', 'haskell'],
    ['data.edn', 'clojure'],
    ['x.mli', 'ocaml'],
    ['x.hrl', 'erlang'],
    ['x.exs', 'elixir'],
    ['x.nims', 'nim'],
    ['app.conf', 'ini'],
    ['tsconfig.json5', 'json'],
    ['ci.yml', 'yaml'],
    ['Main.kt', 'kotlin'],
    ['notes.txt', 'text'],
  ])('%s is highlighted as %s', (name, language) => {
    expect(highlightLanguage(name)).toBe(language)
  })

  it('maps only to languages the highlighter has', () => {
    const known = new Set(bundledLanguagesInfo.flatMap((info) => [info.id, ...(info.aliases ?? [])]))
    expect(mappedLanguages().filter((id) => !known.has(id))).toEqual([])
  })
})

describe('mediaType', () => {
  it.each([
    ['a.mp4', 'video/mp4'],
    ['a.M4V', 'video/mp4'],
    ['a.webm', 'video/webm'],
    ['a.ogv', 'video/ogg'],
    ['a.mov', 'video/quicktime'],
    ['a.3gp', 'video/3gpp'],
    ['a.mp3', 'audio/mpeg'],
    ['a.m4a', 'audio/mp4'],
    ['a.oga', 'audio/ogg'],
    ['a.wma', 'audio/x-ms-wma'],
    ['a.xyz', 'video/xyz'],
  ])('%s plays as %s', (name, type) => {
    expect(mediaType(name)).toBe(type)
  })
})
