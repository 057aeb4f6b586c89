// The result window of a searching view: window start, selection over the whole set, the position
// bar, the wheel and the arrow keys, with the timers that pace the window requests.
//
// API:
//   const win = useResultWindow({ variant, total, pageSize, currentPage, rows, isPageSelection,
//                                 requestWindow, measure?, setCurrentRow? })
//   variant: NAME_SEARCH_WINDOW (Search view) or CONTENT_SEARCH_WINDOW (content search, quick launcher)
//   requestWindow(start, end)   the view's windowed request (rows start..end inclusive; keeps the selection)
//   measure()                   { top, height } of the table body, or null (see measureTableBody)
//   setCurrentRow(row)          make row (-1: none) the table's current row
// Returned state (refs): start, last, selectedRow, globalSelectedIndex, hasSelection, isBarShown,
//   barTop, barHeight, barStripHeight, barWidth, barTarget ({ offset, seq }: where the bar must scroll to)
// Returned handlers: onBarScroll(offset), onBarUnmoved(), onWheel(event), onCurrentRowChange(row),
//   navigate('up' | 'down') -> true when the press was consumed, onSearchStarted() (call from
//   handleSearch: clears the selection; in the content variant also moves the window to the page),
//   clearSelection(), remeasure(), stop()
// Inside a component every timer stops when it unmounts.

import { computed, getCurrentInstance, nextTick, onMounted, onUnmounted, ref, watch, type Ref } from 'vue'
import {
  arrowMove,
  lastStart,
  offsetToStart,
  pageOfStart,
  startToOffset,
  stripHeight,
  wheelMove,
  windowRange,
  type StripGeometry,
} from './resultWindow'

export interface ResultWindowVariant {
  /** Width of the position bar (px). */
  barWidth: number
  /**
   * 'immediate': the wheel moves the window and the bar at once and requests after `wheelDelay` ms of quiet.
   * 'deferred': a burst of wheel events moves the window once, `wheelDelay` ms after the last one.
   */
  wheel: { mode: 'immediate' | 'deferred'; delay: number }
  /**
   * 'snap': a change of page number moves the window to the page's first row, and a new total
   * moves it to the current page. 'byRequest': only a search by page number moves the window.
   */
  pageRule: 'snap' | 'byRequest'
  /** 'always': measure after the first render and every change of the rows; 'nonEmpty': only when rows arrive. */
  measureRule: 'always' | 'nonEmpty'
}

export const NAME_SEARCH_WINDOW: Readonly<ResultWindowVariant> = {
  barWidth: 16,
  wheel: { mode: 'immediate', delay: 100 },
  pageRule: 'snap',
  measureRule: 'always',
}

export const CONTENT_SEARCH_WINDOW: Readonly<ResultWindowVariant> = {
  barWidth: 8,
  wheel: { mode: 'deferred', delay: 50 },
  pageRule: 'byRequest',
  measureRule: 'nonEmpty',
}

export const DRAG_TICK_MS = 100
export const DRAG_END_MS = 1000
/** Body height assumed while the table has no rows. */
export const EMPTY_BODY_HEIGHT = 400

export interface BodyMeasure {
  top: number
  height: number
}

export interface UseResultWindowOptions {
  variant: Readonly<ResultWindowVariant>
  total: Ref<number>
  pageSize: Ref<number>
  currentPage: Ref<number>
  /** Rows currently shown; a new list means rows arrived. */
  rows: Ref<readonly unknown[]>
  isPageSelection: Ref<boolean>
  requestWindow: (start: number, end: number) => void
  measure?: () => BodyMeasure | null
  setCurrentRow?: (row: number) => void
}

/** Offset of the first body row and height of the body area of an Element Plus table (or any table). */
export function measureTableBody(root: HTMLElement | null | undefined, hasRows: boolean): BodyMeasure | null {
  if (!root) return null
  const rootTop = root.getBoundingClientRect().top
  if (!hasRows) {
    const header = root.querySelector('.el-table__header-wrapper, thead')
    return { top: header ? header.getBoundingClientRect().height : 0, height: EMPTY_BODY_HEIGHT }
  }
  const body = root.querySelector<HTMLElement>('.el-table__body-wrapper, tbody')
  if (!body) return null
  const rect = body.getBoundingClientRect()
  return { top: rect.top - rootTop, height: rect.height }
}

export function useResultWindow(options: UseResultWindowOptions) {
  const { variant, total, pageSize, currentPage, rows, isPageSelection, requestWindow } = options
  const rowCount = computed(() => rows.value.length)

  const start = ref(0)
  const selectedRow = ref(-1)
  const globalSelectedIndex = ref(-1)
  const barTop = ref(0)
  const barHeight = ref(EMPTY_BODY_HEIGHT)
  const barTarget = ref({ offset: 0, seq: 0 })

  const last = computed(() => lastStart(total.value, pageSize.value))
  const isBarShown = computed(() => total.value > pageSize.value)
  const barStripHeight = computed(() => stripHeight(barHeight.value, total.value, last.value))
  const hasSelection = computed(() => globalSelectedIndex.value >= 0 && selectedRow.value >= 0 && selectedRow.value < rowCount.value)
  const geometry = (): StripGeometry => ({ height: barHeight.value, total: total.value, pageSize: pageSize.value })

  // Scroll path state.
  let isDragging = false
  let lastRequestedStart = -1
  let lastScrollStart = 0
  let isIgnoringNextScroll = false
  let dragTick: ReturnType<typeof setTimeout> | undefined
  let dragEnd: ReturnType<typeof setTimeout> | undefined
  let wheelTimer: ReturnType<typeof setTimeout> | undefined
  let wheelTarget = 0
  // A page number set by a move that must not snap the window (wrap-around, wheel).
  let unsnappedPage: number | null = null

  const request = (s: number) => requestWindow(s, windowRange(s, pageSize.value).end)

  function setPageFromStart(s: number, isSnapping = true) {
    const page = pageOfStart(s, pageSize.value)
    if (!isSnapping && page !== currentPage.value) unsnappedPage = page
    currentPage.value = page
  }

  function moveBar(s: number, isIgnored: boolean) {
    if (!isBarShown.value) return
    if (isIgnored) {
      // The caller requests this window itself; a drag still winding down must not bring back
      // the start of its last scroll event afterwards.
      isIgnoringNextScroll = true
      lastScrollStart = lastRequestedStart = s
    }
    barTarget.value = { offset: startToOffset(s, geometry()), seq: barTarget.value.seq + 1 }
  }

  function syncSelection() {
    const g = globalSelectedIndex.value
    const s = start.value
    const row = g >= 0 && g < total.value && g >= s && g <= s + pageSize.value - 1 && g - s < rowCount.value ? g - s : -1
    selectedRow.value = row
    options.setCurrentRow?.(row)
  }

  function stopDrag() {
    clearTimeout(dragTick)
    clearTimeout(dragEnd)
    dragTick = dragEnd = undefined
    isDragging = false
  }

  /** A change of the bar's offset, by the user or by the view. */
  function onBarScroll(offset: number) {
    if (isIgnoringNextScroll) {
      isIgnoringNextScroll = false
      return
    }
    const s = offsetToStart(offset, geometry())
    lastScrollStart = s
    start.value = s
    setPageFromStart(s)
    if (!isDragging) {
      isDragging = true
      // Re-armed after each tick rather than an interval: a late tick is never followed by an early
      // one, so requests stay at least 100 ms apart however busy the page is.
      const tick = () => {
        if (start.value !== lastRequestedStart) {
          lastRequestedStart = start.value
          request(start.value)
        }
        dragTick = setTimeout(tick, DRAG_TICK_MS)
      }
      dragTick = setTimeout(tick, DRAG_TICK_MS)
    }
    clearTimeout(dragEnd)
    dragEnd = setTimeout(() => {
      stopDrag()
      if (lastScrollStart !== lastRequestedStart) {
        lastRequestedStart = lastScrollStart
        request(lastScrollStart)
      }
    }, DRAG_END_MS)
  }

  /** The bar was asked to move but already stood there, so no scroll event follows. */
  function onBarUnmoved() {
    isIgnoringNextScroll = false
  }

  function onWheel(event: Pick<WheelEvent, 'deltaY' | 'preventDefault'>) {
    const move = wheelMove(start.value, event.deltaY, total.value, pageSize.value)
    if (!move.isConsumed) return
    event.preventDefault()
    if (variant.wheel.mode === 'immediate') {
      if (move.start === start.value) return
      start.value = move.start
      moveBar(move.start, false)
      clearTimeout(wheelTimer)
      wheelTimer = setTimeout(() => {
        wheelTimer = undefined
        request(start.value)
        setPageFromStart(start.value, false)
      }, variant.wheel.delay)
      return
    }
    wheelTarget = move.start
    clearTimeout(wheelTimer)
    wheelTimer = setTimeout(() => {
      wheelTimer = undefined
      if (wheelTarget === start.value) return
      start.value = wheelTarget
      setPageFromStart(wheelTarget, false)
      moveBar(wheelTarget, true)
      request(wheelTarget)
      syncSelection()
    }, variant.wheel.delay)
  }

  function onCurrentRowChange(row: number) {
    // The table reports "none" when its rows are replaced; the selection over the set survives that.
    if (row < 0) return
    selectedRow.value = row
    globalSelectedIndex.value = start.value + row
  }

  function clearSelection() {
    selectedRow.value = -1
    globalSelectedIndex.value = -1
    options.setCurrentRow?.(-1)
  }

  /** For handleSearch: a new search or page. */
  function onSearchStarted() {
    clearSelection()
    if (variant.pageRule !== 'byRequest') return
    const s = (currentPage.value - 1) * pageSize.value
    if (s === start.value) return
    start.value = s
    const offset = startToOffset(s, geometry())
    if (isBarShown.value && offset !== barTarget.value.offset) moveBar(s, true)
  }

  /** Arrow-key navigation; true when the press is consumed. */
  function navigate(direction: 'up' | 'down'): boolean {
    if (total.value <= 0) return false
    const outcome = arrowMove(
      {
        start: start.value,
        pageSize: pageSize.value,
        total: total.value,
        globalIndex: globalSelectedIndex.value,
        selectedRow: hasSelection.value ? selectedRow.value : -1,
        rowCount: rowCount.value,
        isPageSelection: isPageSelection.value,
      },
      direction,
    )
    switch (outcome.kind) {
      case 'none':
        break
      case 'row':
        selectedRow.value = outcome.selectedRow
        globalSelectedIndex.value = outcome.globalIndex
        options.setCurrentRow?.(outcome.selectedRow)
        break
      case 'select':
        globalSelectedIndex.value = outcome.globalIndex
        syncSelection()
        break
      case 'wrap':
        globalSelectedIndex.value = outcome.globalIndex
        start.value = outcome.start
        setPageFromStart(outcome.start, false)
        requestWindow(outcome.range.start, outcome.range.end)
        moveBar(outcome.start, true)
        syncSelection()
        break
      case 'move': {
        globalSelectedIndex.value = outcome.globalIndex
        start.value = outcome.start
        // Crossing into a page shows its first row, unless that would hide the row just selected
        // (a jump to the last row, or back to a selection far from the window).
        const pageStart = (pageOfStart(outcome.start, pageSize.value) - 1) * pageSize.value
        const isSnapKeepingSelection = outcome.globalIndex >= pageStart && outcome.globalIndex < pageStart + pageSize.value
        setPageFromStart(outcome.start, isSnapKeepingSelection)
        if (isBarShown.value) moveBar(outcome.start, false)
        else request(outcome.start)
        syncSelection()
        break
      }
    }
    return true
  }

  function remeasure() {
    void nextTick(() => {
      const m = options.measure?.()
      if (!m) return
      barTop.value = m.top
      barHeight.value = m.height
    })
  }

  // Page changes (pager, page keys, moves across a page boundary) show the page's first row.
  watch(currentPage, (page) => {
    if (variant.pageRule !== 'snap') return
    if (unsnappedPage === page) {
      unsnappedPage = null
      return
    }
    unsnappedPage = null
    if (wheelTimer !== undefined) return
    const s = (page - 1) * pageSize.value
    if (s === start.value) return
    start.value = s
    if (s <= last.value) void nextTick(() => moveBar(s, false))
  })

  // A new answer: the window stands at the current page.
  watch(total, () => {
    if (variant.pageRule !== 'snap') return
    start.value = (currentPage.value - 1) * pageSize.value
    void nextTick(() => moveBar(Math.min(start.value, last.value), false))
  })

  watch(
    rows,
    (list) => {
      syncSelection()
      if (variant.measureRule === 'always' || list.length > 0) remeasure()
    },
    { flush: 'post' },
  )
  watch(pageSize, remeasure)

  function stop() {
    stopDrag()
    clearTimeout(wheelTimer)
    wheelTimer = undefined
  }

  if (getCurrentInstance()) {
    onMounted(() => {
      if (variant.measureRule === 'always') remeasure()
    })
    onUnmounted(stop)
  }

  return {
    start,
    last,
    selectedRow,
    globalSelectedIndex,
    hasSelection,
    isBarShown,
    barTop,
    barHeight,
    barStripHeight,
    barWidth: variant.barWidth,
    barTarget,
    onBarScroll,
    onBarUnmoved,
    onWheel,
    onCurrentRowChange,
    navigate,
    onSearchStarted,
    clearSelection,
    syncSelection,
    remeasure,
    stop,
  }
}

export type ResultWindow = ReturnType<typeof useResultWindow>
