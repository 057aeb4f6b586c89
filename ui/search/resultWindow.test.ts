import { describe, expect, it } from 'vitest'
import {
  arrowMove,
  lastStart,
  offsetToStart,
  pageOfStart,
  rowStep,
  startToOffset,
  stripHeight,
  wheelMove,
  type ArrowInput,
} from './resultWindow'

describe('window arithmetic', () => {
  it.each([
    [0, 10, 0],
    [5, 10, 0],
    [10, 10, 0],
    [95, 10, 85],
    [25, 10, 15],
    [1_000_000, 50, 999_950],
  ])('T = %i, P = %i gives M = %i', (total, pageSize, last) => {
    expect(lastStart(total, pageSize)).toBe(last)
  })

  it.each([
    [0, 10, 1],
    [9, 10, 1],
    [10, 10, 2],
    [85, 10, 9],
    [21, 10, 3],
  ])('start %i with P = %i is page %i', (start, pageSize, page) => {
    expect(pageOfStart(start, pageSize)).toBe(page)
  })

  it.each([
    // H, T, M, step, V
    [400, 0, 0, 2, 0],
    [400, 5, 0, 400, 400],
    [400, 95, 85, 48, 400 + 85 * 48],
    [400, 25, 15, 267, 400 + 15 * 267],
    [400, 11, 1, 400, 800],
    [400, 1_000_000, 999_990, 2, 400 + 999_990 * 2],
    [600, 10_010, 10_000, 2, 600 + 20_000],
  ])('H = %i, T = %i: M = %i, step %i px, strip %i px', (height, total, last, step, strip) => {
    if (last > 0) expect(rowStep(height, last)).toBe(step)
    expect(stripHeight(height, total, last)).toBe(strip)
  })
})

describe('offset and start', () => {
  const g95 = { height: 400, total: 95, pageSize: 10 } // travel 4080
  const gBig = { height: 400, total: 1_000_000, pageSize: 10 } // travel 1_999_980
  it.each([
    [g95, 0, 0],
    [g95, 2040, 43],
    [g95, 48, 1],
    [g95, 23, 0],
    [g95, 25, 1],
    [g95, 4080, 85],
    [g95, 99_999, 85],
    [g95, -30, 0],
    [gBig, 1_999_980, 999_990],
    [gBig, 2, 1],
    [gBig, 1_000_000, 500_000],
    [{ height: 400, total: 10, pageSize: 10 }, 300, 0],
    [{ height: 400, total: 0, pageSize: 10 }, 300, 0],
  ])('%o: offset %i is start %i', (g, offset, start) => {
    expect(offsetToStart(offset, g)).toBe(start)
  })

  it.each([
    [g95, 0, 0],
    [g95, 85, 4080],
    [g95, 1, 48],
    [gBig, 500_000, 1_000_000],
    [{ height: 400, total: 7, pageSize: 10 }, 3, 0],
  ])('%o: start %i is offset %d', (g, start, offset) => {
    expect(startToOffset(start, g)).toBeCloseTo(offset, 6)
  })

  it.each([0, 1, 42, 84, 85])('start %i survives the round trip through the bar', (start) => {
    expect(offsetToStart(Math.round(startToOffset(start, g95)), g95)).toBe(start)
  })
})

describe('wheel', () => {
  it.each([
    // S, deltaY, T, P, consumed, new S
    [84, 100, 95, 10, true, 85],
    [85, 100, 95, 10, false, 85],
    [0, -100, 95, 10, false, 0],
    [2, -100, 95, 10, true, 0],
    [40, -1, 95, 10, true, 37],
    [40, 3, 95, 10, true, 43],
    [40, 0, 95, 10, false, 40],
    [0, 100, 10, 10, false, 0],
    [0, 100, 7, 10, false, 0],
    [0, 100, 0, 10, false, 0],
    [15, 100, 25, 10, false, 15],
    [12, 100, 25, 10, true, 15],
  ])('S = %i, delta %i, T = %i, P = %i: consumed %s, S = %i', (start, deltaY, total, pageSize, consumed, next) => {
    expect(wheelMove(start, deltaY, total, pageSize)).toEqual({ isConsumed: consumed, start: next })
  })
})

const input = (over: Partial<ArrowInput>): ArrowInput => ({
  start: 0,
  pageSize: 10,
  total: 95,
  globalIndex: -1,
  selectedRow: -1,
  rowCount: 10,
  isPageSelection: false,
  ...over,
})

describe('arrow keys', () => {
  it.each([
    ['up with nothing selected shows the last window', input({ start: 20 }), 'up', { kind: 'move', globalIndex: 94, start: 85 }],
    ['down with nothing selected selects row 0', input({ start: 20 }), 'down', { kind: 'move', globalIndex: 0, start: 0 }],
    ['down with nothing selected on the first window', input({}), 'down', { kind: 'select', globalIndex: 0 }],
    ['up from the first row wraps', input({ globalIndex: 0, selectedRow: 0 }), 'up', { kind: 'wrap', globalIndex: 94, start: 85, range: { start: 85, end: 94 } }],
    ['down from the last row wraps', input({ start: 85, globalIndex: 94, selectedRow: 9 }), 'down', { kind: 'wrap', globalIndex: 0, start: 0, range: { start: 0, end: 9 } }],
    ['down inside the window', input({ start: 20, globalIndex: 25, selectedRow: 5 }), 'down', { kind: 'select', globalIndex: 26 }],
    ['down past the window moves it one row', input({ start: 20, globalIndex: 29, selectedRow: 9 }), 'down', { kind: 'move', globalIndex: 30, start: 21 }],
    ['up past the window moves it one row', input({ start: 20, globalIndex: 20, selectedRow: 0 }), 'up', { kind: 'move', globalIndex: 19, start: 19 }],
    ['down from far above the window brings the row to the top', input({ start: 0, globalIndex: 50 }), 'down', { kind: 'move', globalIndex: 51, start: 51 }],
    ['up from far below the window brings the row to the bottom', input({ start: 60, globalIndex: 30 }), 'up', { kind: 'move', globalIndex: 29, start: 20 }],
    ['down from far below, at the end of the set', input({ start: 0, globalIndex: 90 }), 'down', { kind: 'move', globalIndex: 91, start: 85 }],
    ['up from far below, near the top', input({ start: 60, globalIndex: 3 }), 'up', { kind: 'move', globalIndex: 2, start: 0 }],
    ['set smaller than a page: up from row 0 wraps', input({ total: 4, rowCount: 4, globalIndex: 0, selectedRow: 0 }), 'up', { kind: 'wrap', globalIndex: 3, start: 0, range: { start: 0, end: 3 } }],
    ['nothing to move over', input({ total: 0, rowCount: 0 }), 'down', { kind: 'none' }],
    ['page selection: down on the last shown row', input({ start: 30, globalIndex: 39, selectedRow: 9, isPageSelection: true }), 'down', { kind: 'row', selectedRow: 0, globalIndex: 30 }],
    ['page selection: up on the first shown row', input({ start: 30, globalIndex: 30, selectedRow: 0, isPageSelection: true }), 'up', { kind: 'row', selectedRow: 9, globalIndex: 39 }],
    ['page selection: down with nothing selected', input({ start: 30, isPageSelection: true }), 'down', { kind: 'row', selectedRow: 0, globalIndex: 30 }],
    ['page selection: up on a short last page', input({ start: 90, total: 95, rowCount: 5, globalIndex: 90, selectedRow: 0, isPageSelection: true }), 'up', { kind: 'row', selectedRow: 4, globalIndex: 94 }],
    ['page selection with no rows', input({ rowCount: 0, isPageSelection: true }), 'down', { kind: 'none' }],
  ] as const)('%s', (_name, state, direction, outcome) => {
    expect(arrowMove(state, direction)).toEqual(outcome)
  })

  it('page 3 and ten Downs from its first row select row 30 and show rows 21 to 30', () => {
    let state = input({ start: 20, globalIndex: 20, selectedRow: 0, total: 1000 })
    const seen = []
    for (let i = 0; i < 10; i++) {
      const out = arrowMove(state, 'down')
      seen.push(out.kind)
      if (out.kind !== 'select' && out.kind !== 'move') throw new Error(out.kind)
      const start = out.kind === 'move' ? out.start : state.start
      state = { ...state, start, globalIndex: out.globalIndex, selectedRow: out.globalIndex - start }
    }
    expect(seen).toEqual([...Array(9).fill('select'), 'move'])
    expect(state).toMatchObject({ globalIndex: 30, start: 21 })
  })
})
