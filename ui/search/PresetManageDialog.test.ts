import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createAppI18n } from '../shell/i18n'
import PresetManageDialog from './PresetManageDialog.vue'
import { PRESETS_KEY, loadPresets, usePresetStore } from './presets'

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

function exchangeText(names: string[], pageType = 'search'): string {
  return JSON.stringify({ version: 1, exportedAt: '2024-01-01T00:00:00Z', presets: names.map((name, i) => ({ id: `x${i}`, name, pageType, createdAt: 1, updatedAt: 1, params: { path: `/${name}` } })) })
}

async function chooseFile(text: string): Promise<HTMLInputElement> {
  const input = document.body.querySelector<HTMLInputElement>('input[type=file]')!
  Object.defineProperty(input, 'files', { value: [new File([text], 'presets.json', { type: 'application/json' })], configurable: true })
  input.dispatchEvent(new Event('change'))
  await flushPromises()
  return input
}

async function waitFor<T>(probe: () => T | null | undefined | false): Promise<T> {
  for (let i = 0; i < 100; i++) {
    const value = probe()
    if (value) return value
    await flushPromises()
    await new Promise((resolve) => setTimeout(resolve, 10))
  }
  throw new Error('condition never held')
}

const messages = () => [...document.body.querySelectorAll('.el-message__content')].map((el) => el.textContent)
const buttonNamed = (text: string, within: ParentNode = document.body) =>
  [...within.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLButtonElement | undefined

function open() {
  wrapper = mount(PresetManageDialog, {
    props: { pageType: 'search', modelValue: true },
    global: { plugins: [createAppI18n('en')] },
    attachTo: document.body,
  })
}

describe('PresetManageDialog import', () => {
  it.each([
    ['Rename', ['Gamma', 'Alpha (1)', 'Alpha'], 'Imported 2 presets, skipped 0'],
    ['Skip', ['Gamma', 'Alpha'], 'Imported 1 presets, skipped 1'],
    ['Overwrite', ['Gamma', 'Alpha'], 'Imported 2 presets, skipped 0'],
  ])('asks about a clash; "%s" gives %o', async (choice, names, notice) => {
    usePresetStore('search').savePreset('Alpha', { path: '/mine' })
    open()
    await flushPromises()
    const input = await chooseFile(exchangeText(['Alpha', 'Gamma']))
    const question = await waitFor(() =>
      [...document.body.querySelectorAll('.el-dialog')].find((d) =>
        d.textContent?.includes('A preset named "Alpha" already exists. How would you like to handle it?'),
      ),
    )
    expect(question.textContent).toContain('Import Conflict')
    buttonNamed(choice, question)!.click()
    await waitFor(() => messages().includes(notice))
    const stored = JSON.parse(localStorage.getItem(PRESETS_KEY)!)
    expect(stored.map((p: { name: string }) => p.name)).toEqual(names)
    expect(input.value).toBe('')
  })

  it.each([
    ['{"version":1}', 'Import failed: invalid file format'],
    ['not json', 'Import failed: invalid file format'],
    [exchangeText(['Elsewhere'], 'quickLauncher'), 'No matching presets found in file'],
  ])('a file %s ends with "%s" and changes nothing', async (text, notice) => {
    usePresetStore('search').savePreset('Kept', {})
    const before = localStorage.getItem(PRESETS_KEY)
    open()
    await flushPromises()
    await chooseFile(text)
    await waitFor(() => messages().includes(notice))
    expect(localStorage.getItem(PRESETS_KEY)).toBe(before)
  })

  it('disables Export All without presets of the page type', async () => {
    usePresetStore('contentSearch').savePreset('Other page', {})
    open()
    await flushPromises()
    expect(buttonNamed('Export All')!.disabled).toBe(true)
    expect(document.body.textContent).toContain('No saved presets')
  })
})
