import { afterEach, describe, expect, it } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { createAppI18n } from '../shell/i18n'
import ResultsTable from './ResultsTable.vue'
import type { FileEntry, SortBy } from './searchModel'

let wrapper: VueWrapper | null = null
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
})

const entry = (name: string, folder = false): FileEntry => ({ name, server_name: 'local', full_path: `/data/${name}`, size: 2048, modified: 133541032230000000, folder })

function mountTable(sortBy: SortBy = 'modified', sortAsc = false, rows = [entry('a.txt'), entry('docs', true), entry('b.md')]) {
  wrapper = mount(ResultsTable, {
    props: { rows, loading: false, showIcons: false, fontSize: 14, rowHeight: 40, sortBy, sortAsc },
    global: { plugins: [createAppI18n('en')] },
    attachTo: document.body,
  })
  return wrapper
}

const header = (w: VueWrapper, label: string) => w.findAll('th').find((th) => th.text() === label)!

describe('the results table', () => {
  it.each([
    // sorted by, ascending, clicked column, where, reported sort
    ['modified', false, 'Size', 'label', ['size', true]],
    ['size', true, 'Size', 'label', ['size', false]],
    ['size', false, 'Size', 'label', ['size', true]],
    ['size', false, 'Size', 'descending caret', ['size', true]],
    ['size', true, 'Size', 'descending caret', ['size', false]],
    ['modified', false, 'Name', 'ascending caret', ['name', true]],
    ['modified', false, 'Name', 'descending caret', ['name', false]],
  ] as const)('sorted by %s (ascending: %s), a click on %s (%s) reports %j', async (sortBy, asc, label, where, reported) => {
    const w = mountTable(sortBy, asc)
    const th = header(w, label)
    if (where === 'label') await th.trigger('click')
    else await th.find(`.sort-caret.${where.split(' ')[0]}`).trigger('click')
    expect(w.emitted('sort')).toEqual([reported])
  })

  it('shows the sort in the header and reports nothing for the server column', async () => {
    const w = mountTable('size', false)
    expect(w.findAll('th').map((th) => th.attributes('aria-sort') ?? null)).toEqual(['none', null, 'none', 'none', 'descending', 'none'])
    expect(header(w, 'Size').classes()).toContain('descending')
    await header(w, 'Server').trigger('click')
    expect(w.emitted('sort')).toBeUndefined()
    await w.setProps({ sortBy: 'name', sortAsc: true })
    expect(header(w, 'Name').attributes('aria-sort')).toBe('ascending')
    expect(header(w, 'Size').classes()).not.toContain('descending')
  })

  it('reports row clicks, double clicks and context menus with the row and its position', async () => {
    const rows = [entry('a.txt'), entry('docs', true), entry('b.md')]
    const w = mountTable('modified', false, rows)
    const tr = () => w.findAll('tbody tr.result-row')
    expect(tr().map((r) => r.find('.name-text').text())).toEqual(['a.txt', 'docs', 'b.md'])
    expect(tr()[1].find('.row-icon').classes()).toContain('is-folder')
    expect(tr()[1].findAll('td')[2].text()).toBe('')
    expect(tr()[0].findAll('td')[2].text()).toBe('txt')

    await tr()[1].find('.name-text').trigger('click')
    await tr()[1].trigger('click')
    expect(w.emitted('current-change')).toEqual([[1]])
    expect(tr()[1].classes()).toContain('current-row')
    await tr()[2].findAll('td')[3].trigger('dblclick')
    expect(w.emitted('row-dblclick')).toEqual([[rows[2], 2]])
    await tr()[0].trigger('contextmenu')
    const [row, index, event] = w.emitted('row-contextmenu')![0] as [FileEntry, number, MouseEvent]
    expect([row, index, event instanceof MouseEvent]).toEqual([rows[0], 0, true])

    // the view's choice moves the highlight without a report
    ;(w.vm as unknown as { setCurrentRow(i: number): void }).setCurrentRow(2)
    await w.vm.$nextTick()
    expect(tr().map((r) => r.classes().includes('current-row'))).toEqual([false, false, true])
    expect(w.emitted('current-change')).toHaveLength(1)
  })
})
