import { describe, expect, it } from 'vitest'
import { applyHistoryEntry, applyPresetParams, historyParams, presetParams } from './formApply'
import { defaultSearchForm } from './searchModel'

describe('option sets', () => {
  it('a preset saved from a form applies back to the same form', () => {
    const form = {
      ...defaultSearchForm(),
      search_content: 'report',
      mode: 'regex' as const,
      kind: 2 as const,
      extCategory: 'custom' as const,
      customExts: 'md,txt',
      content_plugin: ['pinyin' as const],
      modified_left: new Date('2024-03-05T09:07:03.000Z'),
      size_right: 1.5,
      path: '/srv/',
      wildcard_options: ['match_prefix' as const],
    }
    const params = JSON.parse(JSON.stringify(presetParams(form)))
    const applied = defaultSearchForm()
    applyPresetParams(applied, params)
    expect(applied).toEqual(form)
  })

  it('a preset without lists gives the base plugin and no wildcard options', () => {
    const form = { ...defaultSearchForm(), content_plugin: [], wildcard_options: ['match_suffix' as const], path: '/x' }
    applyPresetParams(form, { mode: 'regex' })
    expect(form).toMatchObject({ mode: 'regex', content_plugin: [''], wildcard_options: [], path: '' })
  })

  it('a history entry sets its query and the recorded options, copying lists', () => {
    const source = { ...defaultSearchForm(), search_content: 'a b', kind: 1 as const, content_plugin: ['' as const, 'pinyin' as const] }
    const entry = { search_content: 'a b', params: historyParams(source) }
    const form = defaultSearchForm()
    applyHistoryEntry(form, entry)
    expect(form).toEqual({ ...source })
    expect(form.content_plugin).not.toBe(entry.params.content_plugin)
    expect(Object.keys(entry.params)).toEqual(['mode', 'search_by', 'case_sensitive', 'sort_by', 'sort_asc', 'content_plugin', 'kind', 'path', 'path_mode', 'wildcard_options'])
  })
})
