// The Search view's display preferences: page size, font size and row height. Each select
// also takes a typed value, which is never refused: it is read as an integer and limited.

import type { KeyValueStore } from './searchPrefs'

export interface DisplayPref {
  /** Local-store key. */
  key: string
  /** Given for 0 and for text that is not a number. */
  fallback: number
  min: number
  max: number
  /** Values the select offers. */
  offered: readonly number[]
}

export const PAGE_SIZE: DisplayPref = { key: 'pageSizePref', fallback: 10, min: 1, max: 1000, offered: [10, 20, 50, 100] }
export const FONT_SIZE: DisplayPref = { key: 'fontSizePref', fallback: 14, min: 8, max: 30, offered: [8, 10, 12, 14, 16, 18, 20, 24] }
export const ROW_HEIGHT: DisplayPref = {
  key: 'rowHeightPref',
  fallback: 40,
  min: 10,
  max: 100,
  offered: [10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64],
}

/** A typed or kept value: its leading integer; 0 or no number gives the fallback; then limited. */
export function limitDisplayPref(pref: DisplayPref, value: unknown): number {
  const n = typeof value === 'number' ? Math.trunc(value) : Number.parseInt(String(value ?? '').trim(), 10)
  const read = !Number.isFinite(n) || n === 0 ? pref.fallback : n
  return Math.min(pref.max, Math.max(pref.min, read))
}

/** The kept value, else the fallback. */
export function readDisplayPref(store: KeyValueStore, pref: DisplayPref): number {
  const kept = store.getItem(pref.key)
  return kept === null ? pref.fallback : limitDisplayPref(pref, kept)
}

export function writeDisplayPref(store: KeyValueStore, pref: DisplayPref, value: number): void {
  store.setItem(pref.key, String(value))
}
