import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick, ref } from 'vue'
import { mount } from '@vue/test-utils'
import { startToOffset } from './resultWindow'
import {
  CONTENT_SEARCH_WINDOW,
  NAME_SEARCH_WINDOW,
  useResultWindow,
  type ResultWindow,
  type ResultWindowVariant,
} from './useResultWindow'

interface Setup {
  total?: number
  pageSize?: number
  page?: number
  isPageSelection?: boolean
  variant?: Readonly<ResultWindowVariant>
}

// A view stand-in: rows follow the requested window at once, as a service answer would.
function mountWindow(setup: Setup = {}) {
  const total = ref(setup.total ?? 95)
  const pageSize = ref(setup.pageSize ?? 10)
  const currentPage = ref(setup.page ?? 1)
  const rowsFor = (start: number) => Array.from({ length: Math.max(0, Math.min(pageSize.value, total.value - start)) }, (_, i) => start + i)
  const rows = ref<number[]>(rowsFor(0))
  const isPageSelection = ref(setup.isPageSelection ?? false)
  const requests: Array<[number, number]> = []
  const requestTimes: number[] = []
  const currentRows: number[] = []
  let win!: ResultWindow
  const Host = defineComponent({
    setup() {
      win = useResultWindow({
        variant: setup.variant ?? NAME_SEARCH_WINDOW,
        total,
        pageSize,
        currentPage,
        rows,
        isPageSelection,
        requestWindow: (start, end) => {
          requests.push([start, end])
          requestTimes.push(Date.now())
          rows.value = rowsFor(start)
        },
        measure: () => ({ top: 40, height: 400 }),
        setCurrentRow: (row) => currentRows.push(row),
      })
      return () => h('div')
    },
  })
  const wrapper = mount(Host)
  return { wrapper, win: () => win, total, pageSize, currentPage, rows, requests, requestTimes, currentRows }
}

const wheel = (deltaY: number) => ({ deltaY, preventDefault: vi.fn() })
const offsetOf = (start: number, total = 95, pageSize = 10) => startToOffset(start, { height: 400, total, pageSize })

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('dragging the bar', () => {
  it('sends at most one request per 100 ms while dragging and the final window after the drag ends', async () => {
    const t = mountWindow({ total: 1_000_000 })
    await nextTick()
    // 200 scroll events 5 ms apart: one second of dragging down the bar.
    for (let i = 1; i <= 200; i++) {
      t.win().onBarScroll(i * 37)
      vi.advanceTimersByTime(5)
    }
    const duringDrag = t.requests.length
    expect(duringDrag).toBeLessThanOrEqual(10)
    expect(duringDrag).toBeGreaterThanOrEqual(9)
    expect(t.requestTimes.slice(1).every((time, i) => time - t.requestTimes[i] >= 100)).toBe(true)
    vi.advanceTimersByTime(1000)
    const last = t.win().start.value
    expect(last).toBe(Math.round(((200 * 37) / 1_999_980) * 999_990))
    expect(t.requests.at(-1)).toEqual([last, last + 9])
    expect(new Set(t.requests.map(([s]) => s)).size).toBe(t.requests.length)
    vi.advanceTimersByTime(5000)
    expect(t.requests.length).toBeLessThanOrEqual(duringDrag + 1)
  })

  it('one scroll event requests its window once', () => {
    const t = mountWindow()
    t.win().onBarScroll(offsetOf(30))
    expect(t.requests).toEqual([])
    vi.advanceTimersByTime(100)
    expect(t.requests).toEqual([[30, 39]])
    vi.advanceTimersByTime(2000)
    expect(t.requests).toEqual([[30, 39]])
  })

  it.each([
    ['snaps to the first row of the new page', NAME_SEARCH_WINDOW, 10],
    ['keeps the dragged start', CONTENT_SEARCH_WINDOW, 15],
  ])('crossing into page 2 %s', async (_name, variant, start) => {
    const t = mountWindow({ variant })
    t.win().onBarScroll(offsetOf(15))
    await nextTick()
    expect(t.currentPage.value).toBe(2)
    expect(t.win().start.value).toBe(start)
    t.wrapper.unmount()
  })

  it('stops its timers when the view closes', () => {
    const t = mountWindow()
    t.win().onBarScroll(offsetOf(30))
    t.wrapper.unmount()
    vi.advanceTimersByTime(5000)
    expect(t.requests).toEqual([])
  })
})

describe('the wheel', () => {
  it('moves three rows at once and requests after 100 ms; at the last start it is left to the page', async () => {
    const t = mountWindow({ total: 95 })
    const w = t.win()
    w.start.value = 84
    const down = wheel(100)
    w.onWheel(down)
    expect(down.preventDefault).toHaveBeenCalled()
    expect(w.start.value).toBe(85)
    expect(w.barTarget.value.offset).toBeCloseTo(offsetOf(85))
    vi.advanceTimersByTime(99)
    expect(t.requests).toEqual([])
    vi.advanceTimersByTime(1)
    expect(t.requests).toEqual([[85, 94]])
    await nextTick()
    expect(t.currentPage.value).toBe(9)
    expect(w.start.value).toBe(85)
    const further = wheel(100)
    w.onWheel(further)
    expect(further.preventDefault).not.toHaveBeenCalled()
  })

  it.each([
    [10, 10],
    [5, 10],
    [0, 10],
  ])('with T = %i and P = %i the wheel scrolls the page', (total, pageSize) => {
    const t = mountWindow({ total, pageSize })
    const e = wheel(100)
    t.win().onWheel(e)
    expect(e.preventDefault).not.toHaveBeenCalled()
    expect(t.win().isBarShown.value).toBe(false)
  })

  it.each([
    ['name search: each turn moves the window', NAME_SEARCH_WINDOW, 15],
    ['content search: a quick burst moves it once', CONTENT_SEARCH_WINDOW, 3],
  ])('five turns 30 ms apart, %s', (_name, variant, start) => {
    const t = mountWindow({ variant })
    for (let i = 0; i < 5; i++) {
      t.win().onWheel(wheel(120))
      vi.advanceTimersByTime(30)
    }
    vi.advanceTimersByTime(200)
    expect(t.win().start.value).toBe(start)
    expect(t.requests).toEqual([[start, start + 9]])
  })

  it('a row clicked, wheeled out of the window and back, is selected again', async () => {
    const t = mountWindow()
    const w = t.win()
    w.onCurrentRowChange(2)
    for (let i = 0; i < 2; i++) w.onWheel(wheel(100))
    vi.advanceTimersByTime(100)
    await nextTick()
    expect([w.start.value, w.selectedRow.value, w.hasSelection.value]).toEqual([6, -1, false])
    for (let i = 0; i < 2; i++) w.onWheel(wheel(-100))
    vi.advanceTimersByTime(100)
    await nextTick()
    expect([w.start.value, w.selectedRow.value, w.globalSelectedIndex.value, w.hasSelection.value]).toEqual([0, 2, 2, true])
    expect(t.currentRows.at(-1)).toBe(2)
  })
})

describe('pages and totals', () => {
  it.each([
    ['name search follows the page number', NAME_SEARCH_WINDOW, 20],
    ['content search leaves the window to the request', CONTENT_SEARCH_WINDOW, 0],
  ])('%s', async (_name, variant, start) => {
    const t = mountWindow({ variant })
    t.currentPage.value = 3
    await nextTick()
    expect(t.win().start.value).toBe(start)
  })

  it('content search moves the window when a search by page starts, and ignores the bar event it causes', async () => {
    const t = mountWindow({ variant: CONTENT_SEARCH_WINDOW })
    const w = t.win()
    w.onCurrentRowChange(4)
    t.currentPage.value = 3
    w.onSearchStarted()
    expect([w.start.value, w.globalSelectedIndex.value]).toEqual([20, -1])
    expect(w.barTarget.value.offset).toBeCloseTo(offsetOf(20))
    w.onBarScroll(offsetOf(20))
    vi.advanceTimersByTime(2000)
    expect(t.requests).toEqual([])
    w.onBarScroll(offsetOf(40))
    vi.advanceTimersByTime(100)
    expect(t.requests).toEqual([[40, 49]])
  })

  it('a new total puts the name-search window on the current page', async () => {
    const t = mountWindow()
    t.win().start.value = 37
    t.currentPage.value = 4
    await nextTick()
    t.total.value = 500
    await nextTick()
    expect(t.win().start.value).toBe(30)
  })
})

describe('arrow keys through the composable', () => {
  it('page 3 then ten Downs from its first row select row 30 and show rows 21 to 30', async () => {
    const t = mountWindow({ total: 1000, variant: CONTENT_SEARCH_WINDOW })
    const w = t.win()
    t.currentPage.value = 3
    w.onSearchStarted()
    w.onBarScroll(w.barTarget.value.offset) // the bar's own event for that move, ignored
    t.rows.value = Array.from({ length: 10 }, (_, i) => 20 + i)
    await nextTick()
    w.onCurrentRowChange(0)
    for (let i = 0; i < 10; i++) w.navigate('down')
    expect([w.globalSelectedIndex.value, w.start.value]).toEqual([30, 21])
    w.onBarScroll(w.barTarget.value.offset)
    vi.advanceTimersByTime(100)
    expect(t.requests.at(-1)).toEqual([21, 30])
    await nextTick()
    expect(w.selectedRow.value).toBe(9)
  })

  it.each([
    ['Up with nothing selected', -1, 'up', 94, 85, 9],
    ['Down back to a selection far above', 4, 'down', 5, 0, 1],
    ['Down one row past the window', 19, 'down', 20, 11, 2],
  ] as const)('name search: %s keeps the selected row shown', async (_name, clicked, direction, index, start, page) => {
    const t = mountWindow()
    const w = t.win()
    if (clicked >= 0) {
      w.start.value = clicked >= 10 ? 10 : 60
      w.onCurrentRowChange(clicked - w.start.value >= 0 ? clicked - w.start.value : 0)
      w.globalSelectedIndex.value = clicked
    }
    w.navigate(direction)
    await nextTick()
    await nextTick()
    w.onBarScroll(w.barTarget.value.offset)
    vi.advanceTimersByTime(100)
    await nextTick()
    expect([w.globalSelectedIndex.value, w.start.value, t.currentPage.value]).toEqual([index, start, page])
    expect(w.selectedRow.value).toBe(index - start)
  })

  it('without a bar a move requests the window itself', async () => {
    const t = mountWindow({ total: 8, pageSize: 5 })
    const w = t.win()
    expect(w.isBarShown.value).toBe(true)
    t.pageSize.value = 10
    await nextTick()
    expect(w.isBarShown.value).toBe(false)
    w.onCurrentRowChange(0)
    expect(w.navigate('up')).toBe(true)
    expect(t.requests).toEqual([[0, 7]])
    expect(w.globalSelectedIndex.value).toBe(7)
  })

  it('a wrap-around requests at once, sets the ignore flag and does not snap the window', async () => {
    const t = mountWindow({ total: 95 })
    const w = t.win()
    w.onCurrentRowChange(0)
    expect(w.navigate('up')).toBe(true)
    expect(t.requests).toEqual([[85, 94]])
    await nextTick()
    expect([w.start.value, t.currentPage.value, w.selectedRow.value]).toEqual([85, 9, 9])
    w.onBarScroll(w.barTarget.value.offset)
    vi.advanceTimersByTime(2000)
    expect(t.requests).toEqual([[85, 94]])
  })

  it('a wrap-around during the end of a drag keeps its window', async () => {
    const t = mountWindow({ total: 95 })
    const w = t.win()
    w.navigate('up')
    w.onBarScroll(w.barTarget.value.offset)
    vi.advanceTimersByTime(150)
    await nextTick()
    expect(t.requests).toEqual([[85, 94]])
    w.navigate('down')
    w.onBarScroll(w.barTarget.value.offset)
    vi.advanceTimersByTime(3000)
    await nextTick()
    expect(t.requests).toEqual([[85, 94], [0, 9]])
    expect([w.start.value, t.currentPage.value, w.globalSelectedIndex.value, w.selectedRow.value]).toEqual([0, 1, 0, 0])
  })

  it('with Page Selection the selection stays among the rows shown and nothing is requested', () => {
    const t = mountWindow({ isPageSelection: true })
    const w = t.win()
    w.onCurrentRowChange(9)
    w.navigate('down')
    expect([w.selectedRow.value, w.globalSelectedIndex.value]).toEqual([0, 0])
    vi.advanceTimersByTime(2000)
    expect(t.requests).toEqual([])
  })

  it('does nothing with an empty set', () => {
    const t = mountWindow({ total: 0 })
    expect(t.win().navigate('down')).toBe(false)
  })
})

describe('measuring', () => {
  it.each([
    ['name search measures an empty table', NAME_SEARCH_WINDOW, 40],
    ['content search waits for rows', CONTENT_SEARCH_WINDOW, 0],
  ])('%s', async (_name, variant, top) => {
    const t = mountWindow({ variant, total: 0 })
    t.rows.value = []
    await nextTick()
    await nextTick()
    expect(t.win().barTop.value).toBe(top)
  })
})
