import { describe, expect, it } from 'vitest'
import { formatMediaTime, playerCommand, seekTarget, setVolume, toggleMute, volumeSymbol } from './player'

describe('media player rules', () => {
  it.each([
    [0, '0:00'],
    [5.9, '0:05'],
    [65, '1:05'],
    [3725, '62:05'],
    [NaN, '0:00'],
    [Infinity, '0:00'],
  ])('time %s shows %s', (seconds, text) => {
    expect(formatMediaTime(seconds)).toBe(text)
  })

  it.each([
    [true, 80, '🔇'],
    [false, 0, '🔇'],
    [false, 49, '🔉'],
    [false, 50, '🔊'],
  ])('muted %s at volume %s shows %s', (muted, volume, symbol) => {
    expect(volumeSymbol(muted, volume)).toBe(symbol)
  })

  it.each([
    [{ isMuted: true, volume: 0 }, { isMuted: false, volume: 50 }],
    [{ isMuted: true, volume: 30 }, { isMuted: false, volume: 30 }],
    [{ isMuted: false, volume: 30 }, { isMuted: true, volume: 30 }],
  ])('mute button from %o gives %o', (from, to) => {
    expect(toggleMute(from)).toEqual(to)
  })

  it('muting with the slider at 0 then pressing the mute button sets 50', () => {
    expect(toggleMute(setVolume(0))).toEqual({ isMuted: false, volume: 50 })
    expect(setVolume(20)).toEqual({ isMuted: false, volume: 20 })
  })

  it.each([
    [90, 30, 100, 100],
    [3, -5, 100, 0],
    [50, -30, 100, 20],
    [10, 5, NaN, 15],
  ])('from %s by %s with duration %s goes to %s', (current, delta, duration, target) => {
    expect(seekTarget(current, delta, duration)).toBe(target)
  })

  const key = (k: string, mods: Partial<Record<'ctrlKey' | 'altKey' | 'metaKey' | 'shiftKey', boolean>> = {}) => ({
    key: k,
    ctrlKey: false,
    altKey: false,
    metaKey: false,
    shiftKey: false,
    ...mods,
  })
  it.each([
    [key('ArrowLeft', { ctrlKey: true }), { kind: 'seek', delta: -30 }],
    [key('ArrowRight', { ctrlKey: true }), { kind: 'seek', delta: 30 }],
    [key('ArrowLeft'), { kind: 'seek', delta: -5 }],
    [key('ArrowRight'), { kind: 'seek', delta: 5 }],
    [key(' '), { kind: 'togglePlay' }],
    [key('Enter', { altKey: true }), { kind: 'toggleFullscreen' }],
    [key('Enter'), null],
    [key('ArrowRight', { metaKey: true }), null],
    [key('ArrowRight', { ctrlKey: true, altKey: true }), null],
    [key('a'), null],
  ])('%o → %o', (event, command) => {
    expect(playerCommand(event)).toEqual(command)
  })
})
