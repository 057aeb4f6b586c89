// One search request in flight per view, with one pending slot: triggers that
// arrive while a request runs collapse into one run of the last of them.

/** A boolean cell the caller may share; a Vue `ref(false)` fits. */
export interface Flag {
  value: boolean
}

/** The request routine: runs one search bound to `controller`'s signal. */
export type SearchRoutine<A> = (controller: AbortController, arg: A | undefined) => Promise<unknown>

export interface SearchThrottleOptions {
  /** Least time between the starts of two runs, in milliseconds; 0 for none. */
  minInterval?: number
  /** Shared pending flag; created when not given. */
  pendingSearchRef?: Flag
  /** Shared in-flight flag; created when not given. */
  isSearchingRef?: Flag
}

function isCancellation(error: unknown, controller: AbortController): boolean {
  return controller.signal.aborted || (error instanceof Error && error.name === 'AbortError')
}

export class SearchThrottle<A = unknown> {
  readonly isSearching: Flag
  readonly pendingSearch: Flag
  private readonly minInterval: number
  private controller: AbortController | null = null
  private pendingArg: A | undefined = undefined
  private lastStart = Number.NEGATIVE_INFINITY
  /** The timer of a wait (minInterval) or of the pending run's start. */
  private timer: ReturnType<typeof setTimeout> | null = null
  /** Settles the caller's promise of a run that is still waiting out minInterval. */
  private endWait: (() => void) | null = null
  private generation = 0

  constructor(
    private readonly routine: SearchRoutine<A>,
    options: SearchThrottleOptions = {},
  ) {
    this.minInterval = options.minInterval ?? 0
    this.pendingSearch = options.pendingSearchRef ?? { value: false }
    this.isSearching = options.isSearchingRef ?? { value: false }
  }

  /**
   * Starts a run with `arg`, or, while one is in flight or about to start,
   * remembers `arg` as the pending run (replacing an earlier pending one).
   * The promise settles when the run started here ends; it never rejects.
   */
  triggerSearch = (arg?: A): Promise<void> => {
    // A pending run scheduled for the next turn counts as in flight: a trigger
    // in that gap must not start beside it and then be overtaken by an older text.
    if (this.isSearching.value || this.timer !== null) {
      this.pendingSearch.value = true
      this.pendingArg = arg
      return Promise.resolve()
    }
    this.isSearching.value = true
    this.pendingSearch.value = false
    const generation = ++this.generation
    const wait = this.lastStart + this.minInterval - Date.now()
    if (this.minInterval > 0 && wait > 0) {
      return new Promise<void>((resolve) => {
        this.endWait = resolve
        this.timer = setTimeout(() => {
          this.timer = null
          this.endWait = null
          resolve(this.run(generation, arg))
        }, wait)
      })
    }
    return this.run(generation, arg)
  }

  /** Cancels the request in flight and forgets the pending run. */
  cancelSearch = (): void => {
    this.generation++
    if (this.timer !== null) clearTimeout(this.timer)
    this.timer = null
    this.endWait?.()
    this.endWait = null
    this.controller?.abort()
    this.controller = null
    this.pendingSearch.value = false
    this.pendingArg = undefined
    this.isSearching.value = false
  }

  /** The cancellation handle of the request in flight, or null. */
  getController = (): AbortController | null => this.controller

  private async run(generation: number, arg: A | undefined): Promise<void> {
    const controller = new AbortController()
    this.controller = controller
    this.lastStart = Date.now()
    try {
      await this.routine(controller, arg)
    } catch (error) {
      if (!isCancellation(error, controller)) console.error('Search error:', error)
    }
    // A cancelled run must not touch the state of whatever came after it.
    if (generation !== this.generation) return
    this.isSearching.value = false
    this.controller = null
    if (this.pendingSearch.value) {
      this.timer = setTimeout(() => {
        this.timer = null
        const next = this.pendingArg
        this.pendingArg = undefined
        void this.triggerSearch(next)
      }, 0)
    }
  }
}

/**
 * The run bookkeeping of a searching view: a counter that makes the newest run
 * the only one that writes the view, and the `loading` flag.
 *
 * ```ts
 * const run = runs.begin()
 * try {
 *   if (query === '') { clear(); return }
 *   run.startLoading()
 *   const answer = await post(...)
 *   if (!run.mayShow()) return      // stale, or a pending run will replace it
 *   show(answer)
 * } finally {
 *   run.finish()
 * }
 * ```
 */
export class SearchRuns {
  private counter = 0

  constructor(
    private readonly pendingSearch: Flag,
    readonly loading: Flag = { value: false },
  ) {}

  begin(): SearchRun {
    const id = ++this.counter
    const isNewest = () => id === this.counter
    return {
      id,
      isNewest,
      startLoading: () => {
        this.loading.value = true
      },
      mayShow: () => isNewest() && !this.pendingSearch.value,
      finish: () => {
        if (isNewest() && !this.pendingSearch.value) this.loading.value = false
      },
    }
  }
}

export interface SearchRun {
  readonly id: number
  /** No run has begun since this one. */
  isNewest(): boolean
  startLoading(): void
  /** The answer may be shown: this run is the newest and no run is pending. */
  mayShow(): boolean
  /** Clears `loading` if this run is the newest and nothing is pending. */
  finish(): void
}
