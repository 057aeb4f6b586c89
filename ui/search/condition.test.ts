import { describe, expect, it } from 'vitest'
import { buildSearchCondition, toJsonText, toSearchExpression } from './condition'
import { categoryExtensions, defaultSearchForm, type SearchForm } from './searchModel'

describe('toSearchExpression', () => {
  it.each([
    ['foo bar', false, 'foo<and>bar'],
    ['foo & bar', false, 'foo<and><and><and>bar'],
    ['a&&b', false, 'a<and><and>b'],
    ['foo|bar', false, 'foo<or>bar'],
    ['!(draft)', false, '<not><left>draft<right>'],
    ['a | !b', false, 'a<and><or><and><not>b'],
    ['  report   2024  ', false, 'report<and>2024'],
    ['a\tb\nc', false, 'a<and>b<and>c'],
    ['报告\u3000草稿', false, '报告<and>草稿'],
    ['*.pdf', false, '*.pdf'],
    ['   ', false, ''],
    ['', false, ''],
    ['foo bar', true, 'foo bar'],
    ['a & (b|c)', true, 'a & (b|c)'],
  ])('%j (advanced %s) is sent as %j', (text, advanced, expected) => {
    expect(toSearchExpression(text, advanced)).toBe(expected)
  })
})

function form(patch: Partial<SearchForm>): SearchForm {
  return { ...defaultSearchForm(), search_content: 'foo', ...patch }
}

const window = { start: 20, end: 29 }

describe('buildSearchCondition', () => {
  it('writes the always-present fields, in order, from the defaults', () => {
    const condition = buildSearchCondition(form({ search_content: 'foo bar' }), window, false)
    expect(Object.entries(condition)).toEqual([
      ['search_content', 'foo<and>bar'],
      ['mode', 'wildcard'],
      ['case_sensitive', false],
      ['search_by', 'name'],
      ['sort_by', 'modified'],
      ['sort_asc', false],
      ['content_plugin', ['']],
      ['kind', 0],
      ['start', 20],
      ['end', 29],
    ])
  })

  it('writes every optional field after them, in order, and never the view-only fields', () => {
    const condition = buildSearchCondition(
      form({
        path: '/srv',
        wildcard_options: ['match_prefix'],
        kind: 2,
        extCategory: 'custom',
        customExts: 'md',
        modified_left: new Date('2024-03-05T09:07:03Z'),
        modified_right: new Date('2024-03-06T00:00:00Z'),
        size_left: 1,
        size_right: 2,
        load_icons: false,
      }),
      window,
      false,
    )
    expect(Object.keys(condition).slice(10)).toEqual([
      'path',
      'path_mode',
      'wildcard_param',
      'ext',
      'modified_left',
      'modified_right',
      'size_left',
      'size_right',
    ])
  })

  it.each<[string, Partial<SearchForm>, boolean, Record<string, unknown>, string[]]>([
    ['a query of spaces is sent empty', { search_content: '   ' }, false, { search_content: '' }, []],
    ['an advanced query is sent as typed', { search_content: 'foo bar' }, true, { search_content: 'foo bar' }, []],
    ['no path', { path: '' }, false, {}, ['path', 'path_mode']],
    ['a path, rewritten', { path: 'D:\\My Docs', path_mode: 'regex' }, false, { path: 'D:\\My<and>Docs', path_mode: 'regex' }, []],
    ['an advanced path, as typed', { path: 'D:\\My Docs' }, true, { path: 'D:\\My Docs', path_mode: 'wildcard' }, []],
    ['wildcard mode without options', { wildcard_options: [] }, false, {}, ['wildcard_param']],
    [
      'wildcard mode with two options',
      { wildcard_options: ['match_prefix', 'ignore_whitespace'] },
      false,
      {
        wildcard_param: {
          match_prefix: true,
          match_suffix: false,
          match_whole_word: false,
          match_diacritics: false,
          ignore_punctuation: false,
          ignore_whitespace: true,
        },
      },
      [],
    ],
    ['regex mode with stored wildcard options', { mode: 'regex', wildcard_options: ['match_prefix'] }, false, { mode: 'regex' }, ['wildcard_param']],
    ['files without a category', { kind: 2 }, false, { ext: [] }, []],
    ['files, custom, stray commas and spaces', { kind: 2, extCategory: 'custom', customExts: ' txt, ,  .MD ,' }, false, { ext: ['txt', '.MD'] }, []],
    ['files, custom, empty text', { kind: 2, extCategory: 'custom', customExts: '' }, false, { ext: [] }, []],
    ['files, category image', { kind: 2, extCategory: 'image' }, false, { ext: [...categoryExtensions('image')!] }, []],
    ['folders with category image', { kind: 1, extCategory: 'image' }, false, {}, ['ext']],
    ['both kinds with a custom list', { kind: 0, extCategory: 'custom', customExts: 'txt' }, false, {}, ['ext']],
    ['size 0 is set', { size_left: 0 }, false, { size_left: 0 }, ['size_right']],
    ['fractional megabytes', { size_left: 0.5, size_right: 1.5 }, false, { size_left: 524288, size_right: 1572864 }, []],
    ['cleared sizes', { size_left: null, size_right: null }, false, {}, ['size_left', 'size_right']],
    [
      'dates as exact ticks',
      { modified_left: new Date('2024-03-05T09:07:03Z'), modified_right: new Date('2100-01-01T00:00:00.001Z') },
      false,
      { modified_left: 133541032230000000n, modified_right: 157469184000010000n },
      [],
    ],
    ['cleared dates', { modified_left: null, modified_right: null }, false, {}, ['modified_left', 'modified_right']],
    ['an empty plugin list', { content_plugin: [] }, false, { content_plugin: [] }, []],
  ])('%s', (_, patch, advanced, present, absent) => {
    const condition = buildSearchCondition(form(patch), window, advanced)
    expect(condition).toMatchObject(present)
    for (const key of [...absent, 'load_icons', 'extCategory', 'customExts']) expect(condition).not.toHaveProperty(key)
  })

  it('does not share the form lists with the condition', () => {
    const f = form({ content_plugin: ['', 'pinyin'], kind: 2, extCategory: 'audio' })
    const condition = buildSearchCondition(f, window, false)
    condition.content_plugin.push('x')
    condition.ext!.push('x')
    expect(f.content_plugin).toEqual(['', 'pinyin'])
    expect(categoryExtensions('audio')).not.toContain('x')
  })
})

describe('toJsonText', () => {
  it('writes tick counts as exact integers', () => {
    const condition = buildSearchCondition(
      form({ modified_left: new Date('2100-01-01T00:00:00.001Z'), size_left: 0 }),
      { start: 0, end: 9 },
      false,
    )
    const text = toJsonText(condition)
    expect(text).toContain('"modified_left":157469184000010000,')
    expect(text.endsWith('"size_left":0}')).toBe(true)
  })

  it.each<[string, unknown]>([
    ['a condition without dates', buildSearchCondition(form({ path: 'a "b" \\ c', kind: 2, extCategory: 'custom', customExts: 'é,☃' }), window, false)],
    ['undefined members and holes', { a: undefined, b: [1, undefined, 'x'], c: null, d: { e: true } }],
    ['a date', { when: new Date('2024-03-05T09:07:03Z') }],
    ['plain values', [0, -1.5, '', 'line\nbreak', false]],
  ])('matches JSON.stringify for %s', (_, value) => {
    expect(toJsonText(value)).toBe(JSON.stringify(value))
  })
})
