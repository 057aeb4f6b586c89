import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createAppI18n } from '../shell/i18n'
import SearchPresetButton from './SearchPresetButton.vue'
import SearchHistoryButton from './SearchHistoryButton.vue'
import { loadPresets, usePresetStore, type Preset } from './presets'
import type { HistoryEntry } from './history'

let wrapper: VueWrapper | null = null

beforeEach(() => {
  localStorage.clear()
  loadPresets()
  document.body.innerHTML = ''
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
})

async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) {
    await flushPromises()
    await new Promise((resolve) => setTimeout(resolve, 20))
  }
}

const visible = (el: Element | null | undefined) => !!el && (el as HTMLElement).style.display !== 'none'
const buttonNamed = (text: string, within: ParentNode = document.body) =>
  [...within.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLButtonElement | undefined
const nameDialog = () =>
  [...document.body.querySelectorAll('.el-dialog')].find((d) => visible(d.closest('.el-overlay')) && d.querySelector('input'))

describe('SearchPresetButton', () => {
  it('saves the current options under a free name and refuses a taken one until the name changes', async () => {
    const existing = usePresetStore('search').savePreset('Taken', {})
    usePresetStore('contentSearch').savePreset('Elsewhere', {})
    wrapper = mount(SearchPresetButton, {
      props: { pageType: 'search', currentParams: { search_content: 'q', wildcard_options: ['match_prefix'] } },
      global: { plugins: [createAppI18n('en')] },
      attachTo: document.body,
    })
    await wrapper.find('button[aria-label="Search Presets"]').trigger('click')
    await settle()
    buttonNamed('Save Current')!.click()
    await settle()
    const dialog = nameDialog()!
    expect(dialog.textContent).toContain('Save Preset')
    const input = dialog.querySelector('input')!
    expect(buttonNamed('Save', dialog)!.disabled).toBe(true)

    input.value = ' Taken '
    input.dispatchEvent(new Event('input'))
    await settle()
    buttonNamed('Save', dialog)!.click()
    await settle()
    expect(dialog.textContent).toContain('Name already exists')
    expect(usePresetStore('search').presets.value).toEqual([existing])

    input.value = 'Elsewhere'
    input.dispatchEvent(new Event('input'))
    await settle()
    expect(dialog.textContent).not.toContain('Name already exists')
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }))
    await settle()
    const [saved] = usePresetStore('search').presets.value
    expect(saved).toMatchObject({ name: 'Elsewhere', params: { search_content: 'q', wildcard_options: ['match_prefix'] } })
    expect(document.body.textContent).toContain('Preset saved')
  })

  it('applies a preset on a click and says so', async () => {
    usePresetStore('search').savePreset('Mine', { path: '/m' })
    wrapper = mount(SearchPresetButton, {
      props: { pageType: 'search', currentParams: {} },
      global: { plugins: [createAppI18n('en')] },
      attachTo: document.body,
    })
    await wrapper.find('button[aria-label="Search Presets"]').trigger('click')
    await settle()
    ;(document.body.querySelector('.preset-entry') as HTMLElement).click()
    await settle()
    const applied = wrapper.emitted('apply') as Preset[][]
    expect(applied.map(([p]) => p.name)).toEqual(['Mine'])
    expect(document.body.textContent).toContain('Preset applied')
  })
})

describe('SearchHistoryButton', () => {
  const entry = (id: string, text: string): HistoryEntry => ({ id, search_content: text, params: {}, result_count: 3, timestamp: Date.now() })

  it('looks disabled and does not open while the history is empty', async () => {
    wrapper = mount(SearchHistoryButton, { props: { histories: [] }, global: { plugins: [createAppI18n('en')] }, attachTo: document.body })
    const button = wrapper.find('button[aria-label="Search History"]')
    expect(button.classes()).toContain('is-empty')
    await button.trigger('click')
    await settle()
    expect(document.body.querySelector('.history-panel')?.closest('.el-popper')?.getAttribute('aria-hidden') ?? 'true').toBe('true')
  })

  it('applies an entry on a click and deletes one from its symbol without applying it', async () => {
    wrapper = mount(SearchHistoryButton, {
      props: { histories: [entry('1', 'first'), entry('2', 'second')] },
      global: { plugins: [createAppI18n('en')] },
      attachTo: document.body,
    })
    await wrapper.find('button[aria-label="Search History"]').trigger('click')
    await settle()
    const rows = [...document.body.querySelectorAll('.history-entry')] as HTMLElement[]
    expect(rows.map((r) => r.querySelector('.keyword')?.textContent)).toEqual(['first', 'second'])
    expect(rows[0].querySelector('.time')?.textContent).toBe('Just now')
    ;(rows[1].querySelector('button.remove') as HTMLElement).click()
    rows[0].click()
    await settle()
    expect(wrapper.emitted('delete')).toEqual([['2']])
    expect((wrapper.emitted('apply') as HistoryEntry[][]).map(([e]) => e.id)).toEqual(['1'])
  })
})
