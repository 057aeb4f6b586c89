// Matching a key press against a shortcut, and showing a shortcut as text.
//
// API:
//   isMacPlatform(platform?)            true when the platform name contains "mac" (any case)
//   currentPlatform()                   the web view's platform name ("" outside a browser)
//   pressedKeyName(event)               the key's name from its physical position (event.code)
//   keyEventMatches(event, shortcut, platform?)   the matching rule used by useShortcuts().matchShortcut
//   getShortcutParts(shortcut, platform?)         ["Ctrl", "C"]
//   formatShortcut(shortcut, platform?)           "Ctrl + C"
//   bindingFromKeyEvent(event, platform?)         the binding a recorder should store so that it fires
//                                                 on the keys pressed (macOS: Command as "ctrl", Control as "meta")

import type { ShortcutBinding, ShortcutModifier } from './shortcuts'

type KeyEventLike = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'altKey' | 'shiftKey' | 'metaKey'>

export function currentPlatform(): string {
  if (typeof navigator === 'undefined') return ''
  const data = (navigator as Navigator & { userAgentData?: { platform?: string } }).userAgentData
  return navigator.platform || data?.platform || ''
}

export const isMacPlatform = (platform: string = currentPlatform()) => platform.toUpperCase().includes('MAC')

// Keys whose name is taken from where they sit, so a layout or a held Option key does not change it.
const PUNCTUATION_CODES: Readonly<Record<string, string>> = {
  Backquote: '`',
  Minus: '-',
  Equal: '=',
  BracketLeft: '[',
  BracketRight: ']',
  Backslash: '\\',
  Semicolon: ';',
  Quote: "'",
  Comma: ',',
  Period: '.',
  Slash: '/',
  Space: ' ',
}

export function pressedKeyName(event: Pick<KeyboardEvent, 'key' | 'code'>): string {
  const code = event.code ?? ''
  if (/^Key[A-Z]$/.test(code)) return code.slice(3).toLowerCase()
  if (/^Digit[0-9]$/.test(code)) return code.slice(5)
  if (Object.hasOwn(PUNCTUATION_CODES, code)) return PUNCTUATION_CODES[code]
  return event.key
}

export function keyEventMatches(
  event: KeyEventLike,
  shortcut: ShortcutBinding | undefined,
  platform: string = currentPlatform(),
): boolean {
  if (!shortcut) return false
  const has = (m: ShortcutModifier) => shortcut.modifiers.includes(m)
  const mac = isMacPlatform(platform)
  // On macOS "ctrl" is the Command key and "meta" the Control key.
  const ctrlDown = mac ? event.metaKey : event.ctrlKey
  const metaDown = mac ? event.ctrlKey : event.metaKey
  if (ctrlDown !== has('ctrl') || metaDown !== has('meta')) return false
  if (event.altKey !== has('alt') || event.shiftKey !== has('shift')) return false
  const pressed = pressedKeyName(event)
  if (pressed === ' ' && shortcut.key === ' ') return true
  return pressed.toLowerCase() === shortcut.key.toLowerCase()
}

const KEY_LABELS: Readonly<Record<string, string>> = {
  ' ': 'Space',
  ArrowUp: '↑',
  ArrowDown: '↓',
  ArrowLeft: '←',
  ArrowRight: '→',
  Escape: 'Esc',
  Enter: 'Enter',
  Backspace: 'Backspace',
  Delete: 'Del',
  Tab: 'Tab',
  PageUp: 'PgUp',
  PageDown: 'PgDn',
  Home: 'Home',
  End: 'End',
}

export function getShortcutParts(shortcut: ShortcutBinding | undefined, platform: string = currentPlatform()): string[] {
  if (!shortcut) return []
  const mac = isMacPlatform(platform)
  const labels: Record<ShortcutModifier, string> = {
    ctrl: mac ? 'Cmd' : 'Ctrl',
    alt: mac ? 'Option' : 'Alt',
    shift: 'Shift',
    meta: mac ? 'Cmd' : 'Win',
  }
  const key = Object.hasOwn(KEY_LABELS, shortcut.key) ? KEY_LABELS[shortcut.key] : shortcut.key.toUpperCase()
  return [...shortcut.modifiers.map((m) => labels[m] ?? m), key]
}

export const formatShortcut = (shortcut: ShortcutBinding | undefined, platform: string = currentPlatform()) =>
  getShortcutParts(shortcut, platform).join(' + ')

const MODIFIER_KEYS = new Set(['Control', 'Alt', 'Shift', 'Meta', 'OS', 'AltGraph'])

/**
 * The binding for a recorded key press, or undefined while only modifiers are held. It is written so
 * that `keyEventMatches` fires on the same keys: on macOS Command is stored as "ctrl" and Control as "meta".
 */
export function bindingFromKeyEvent(event: KeyEventLike, platform: string = currentPlatform()): ShortcutBinding | undefined {
  if (MODIFIER_KEYS.has(event.key)) return undefined
  const mac = isMacPlatform(platform)
  const modifiers: ShortcutModifier[] = []
  if (mac ? event.metaKey : event.ctrlKey) modifiers.push('ctrl')
  if (event.altKey) modifiers.push('alt')
  if (event.shiftKey) modifiers.push('shift')
  if (mac ? event.ctrlKey : event.metaKey) modifiers.push('meta')
  return { key: pressedKeyName(event), modifiers }
}
