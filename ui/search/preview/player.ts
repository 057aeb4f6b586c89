// Rules of the preview's media player that do not depend on the element.

export const PLAYBACK_RATES: readonly number[] = [0.25, 0.5, 1, 1.25, 1.5, 1.75, 2]

/** In full screen the controls hide this long after the pointer leaves them or stops moving. */
export const CONTROLS_HIDE_MS = 1000
/** While playing, the pointer hides this long after its last move. */
export const CURSOR_HIDE_MS = 2000
/** The element starts muted (so that starting to play is allowed) and is unmuted this much later. */
export const UNMUTE_DELAY_MS = 100

export interface PlayerState {
  isPlaying: boolean
  currentTime: number
  duration: number
  /** 0..100 */
  progress: number
  playbackRate: number
  isFullscreen: boolean
  isMuted: boolean
  /** 0..100 */
  volume: number
  showControls: boolean
  isCursorHidden: boolean
}

export function initialPlayerState(): PlayerState {
  return {
    isPlaying: false,
    currentTime: 0,
    duration: 0,
    progress: 0,
    playbackRate: 1,
    isFullscreen: false,
    isMuted: true,
    volume: 100,
    showControls: true,
    isCursorHidden: false,
  }
}

/** Whole minutes (not limited to 59) and two-digit seconds; an unknown time is "0:00". */
export function formatMediaTime(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return '0:00'
  const whole = Math.floor(seconds)
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`
}

export function volumeSymbol(isMuted: boolean, volume: number): string {
  if (isMuted || volume === 0) return '🔇'
  return volume < 50 ? '🔉' : '🔊'
}

export function playSymbol(isPlaying: boolean): string {
  return isPlaying ? '⏸️' : '▶️'
}

export function fullscreenSymbol(isFullscreen: boolean): string {
  return isFullscreen ? '🗗' : '🗖'
}

/** The mute button: unmuting from volume 0 brings the volume to 50. */
export function toggleMute(state: Pick<PlayerState, 'isMuted' | 'volume'>): { isMuted: boolean; volume: number } {
  if (state.isMuted) return { isMuted: false, volume: state.volume === 0 ? 50 : state.volume }
  return { isMuted: true, volume: state.volume }
}

/** The volume slider: 0 mutes, anything else unmutes. */
export function setVolume(value: number): { isMuted: boolean; volume: number } {
  return { isMuted: value === 0, volume: value }
}

/** A jump of `delta` seconds, kept within 0..duration (duration unknown: no upper bound). */
export function seekTarget(current: number, delta: number, duration: number): number {
  const target = Math.max(0, current + delta)
  return Number.isFinite(duration) && duration > 0 ? Math.min(target, duration) : target
}

export type PlayerCommand =
  | { kind: 'seek'; delta: number }
  | { kind: 'togglePlay' }
  | { kind: 'toggleFullscreen' }

interface KeyLike {
  key: string
  ctrlKey: boolean
  altKey: boolean
  metaKey: boolean
  shiftKey: boolean
}

/** The player's fixed keys; Ctrl is the Control key on every system. */
export function playerCommand(event: KeyLike): PlayerCommand | null {
  if (event.metaKey || event.shiftKey) return null
  if (event.ctrlKey && !event.altKey) {
    if (event.key === 'ArrowLeft') return { kind: 'seek', delta: -30 }
    if (event.key === 'ArrowRight') return { kind: 'seek', delta: 30 }
    return null
  }
  if (event.altKey && !event.ctrlKey) return event.key === 'Enter' ? { kind: 'toggleFullscreen' } : null
  if (event.ctrlKey || event.altKey) return null
  if (event.key === 'ArrowLeft') return { kind: 'seek', delta: -5 }
  if (event.key === 'ArrowRight') return { kind: 'seek', delta: 5 }
  if (event.key === ' ') return { kind: 'togglePlay' }
  return null
}
