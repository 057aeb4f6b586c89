// The result window as plain arithmetic: a window of P rows starting at S over a result set of T rows,
// the position bar's strip, and the moves of the wheel and the arrow keys.
//
// API:
//   lastStart(T, P)                         M = max(0, T - P)
//   pageOfStart(S, P)                       floor(S / P) + 1
//   rowStep(H, M)                           pixels per row on the bar
//   stripHeight(H, T, M)                    V
//   offsetToStart(offset, geometry)         bar offset -> window start
//   startToOffset(S, geometry)              window start -> bar offset
//   wheelMove(S, deltaY, T, P)              { isConsumed, start }
//   arrowMove(input, 'up' | 'down')         ArrowOutcome (what to select, where the window goes)
//   windowRange(S, P)                       { start, end } inclusive rows to request

export interface StripGeometry {
  /** Height of the table's body area (px). */
  height: number
  /** Total rows T. */
  total: number
  /** Page size P. */
  pageSize: number
}

export const lastStart = (total: number, pageSize: number) => (total <= 0 ? 0 : Math.max(0, total - pageSize))

export const pageOfStart = (start: number, pageSize: number) => Math.floor(start / Math.max(1, pageSize)) + 1

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value))

/** About ten screen heights of travel for a small set; two pixels a row for a large one. */
export const rowStep = (height: number, last: number) => Math.max(2, Math.ceil(height / Math.max(1, last / 10)))

export function stripHeight(height: number, total: number, last: number): number {
  if (total <= 0) return 0
  if (last === 0) return height
  return height + last * rowStep(height, last)
}

function travel(g: StripGeometry): { last: number; range: number } {
  const last = lastStart(g.total, g.pageSize)
  return { last, range: stripHeight(g.height, g.total, last) - g.height }
}

export function offsetToStart(offset: number, g: StripGeometry): number {
  const { last, range } = travel(g)
  if (last === 0 || range <= 0) return 0
  return clamp(Math.round((offset / range) * last), 0, last)
}

export function startToOffset(start: number, g: StripGeometry): number {
  const { last, range } = travel(g)
  if (last === 0 || range <= 0) return 0
  return (start / last) * range
}

/** Rows of the window at `start`, both ends inclusive. */
export const windowRange = (start: number, pageSize: number) => ({ start, end: start + pageSize - 1 })

export const WHEEL_ROWS = 3

/**
 * One wheel event over the table. `isConsumed` false leaves the event to the page (no bar, or the
 * window already at the end the wheel turns to, or no vertical movement).
 */
export function wheelMove(start: number, deltaY: number, total: number, pageSize: number): { isConsumed: boolean; start: number } {
  if (total <= 0 || total <= pageSize || deltaY === 0) return { isConsumed: false, start }
  const last = lastStart(total, pageSize)
  const isDown = deltaY > 0
  if ((isDown && start >= last) || (!isDown && start <= 0)) return { isConsumed: false, start }
  return { isConsumed: true, start: clamp(start + (isDown ? WHEEL_ROWS : -WHEEL_ROWS), 0, last) }
}

export interface ArrowInput {
  start: number
  pageSize: number
  total: number
  /** Index in the whole set, -1 for none. */
  globalIndex: number
  /** Index among the rows shown, -1 for none. */
  selectedRow: number
  /** Rows currently shown. */
  rowCount: number
  isPageSelection: boolean
}

export type ArrowOutcome =
  /** Nothing to do (no rows). */
  | { kind: 'none' }
  /** Page Selection: only the selection among the rows shown moves. */
  | { kind: 'row'; selectedRow: number; globalIndex: number }
  /** The selection moves inside the window. */
  | { kind: 'select'; globalIndex: number }
  /** The window moves to `start`; the page follows it. */
  | { kind: 'move'; globalIndex: number; start: number }
  /** Wrap-around to the other end of the set: request `range` at once; the page follows without its snap. */
  | { kind: 'wrap'; globalIndex: number; start: number; range: { start: number; end: number } }

export function arrowMove(input: ArrowInput, direction: 'up' | 'down'): ArrowOutcome {
  const { start, pageSize: P, total: T, globalIndex } = input
  const isUp = direction === 'up'
  if (T <= 0) return { kind: 'none' }

  if (input.isPageSelection) {
    const n = input.rowCount
    if (n <= 0) return { kind: 'none' }
    const row = input.selectedRow
    const next = isUp ? (row <= 0 || row >= n ? n - 1 : row - 1) : row < 0 || row >= n - 1 ? 0 : row + 1
    return { kind: 'row', selectedRow: next, globalIndex: start + next }
  }

  if (isUp && start === 0 && globalIndex === 0) {
    const s = Math.max(0, T - P)
    return { kind: 'wrap', globalIndex: T - 1, start: s, range: { start: s, end: T - 1 } }
  }
  if (!isUp && globalIndex === T - 1) {
    return { kind: 'wrap', globalIndex: 0, start: 0, range: windowRange(0, P) }
  }

  const index = isUp ? (globalIndex <= 0 ? T - 1 : globalIndex - 1) : globalIndex >= T - 1 ? 0 : globalIndex + 1
  const windowEnd = start + P - 1
  if (index >= start && index <= windowEnd) return { kind: 'select', globalIndex: index }

  let next: number
  if (index < start) {
    // One row up when the selection steps just above the window, else the selection at the bottom.
    next = isUp && start > 0 && index === start - 1 ? start - 1 : Math.max(0, index - P + 1)
  } else {
    // One row down when the selection steps just below the window, else the selection at the top.
    next = !isUp && windowEnd < T - 1 && index === windowEnd + 1 ? Math.min(start + 1, T - P) : index
  }
  return { kind: 'move', globalIndex: index, start: clamp(next, 0, lastStart(T, P)) }
}
