import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { SearchRuns, SearchThrottle, type Flag } from './searchThrottle'

interface Deferred<T> {
  promise: Promise<T>
  resolve: (value: T) => void
  reject: (error: unknown) => void
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void
  let reject!: (error: unknown) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

/** Lets resolved promises run their continuations and fires due timers. */
const settle = () => vi.advanceTimersByTimeAsync(0)

/**
 * A view in miniature: each run posts one request (a deferred answer it waits
 * for, rejected when its signal aborts), then shows the rows unless a newer or
 * pending run owns the view.
 */
function searchingView(options: { minInterval?: number } = {}) {
  const requests: { text: string | undefined; controller: AbortController; answer: Deferred<string> }[] = []
  const shown: string[] = []
  const pendingSearch: Flag = { value: false }
  const runs = new SearchRuns(pendingSearch)
  const throttle = new SearchThrottle<string>(
    async (controller, text) => {
      const run = runs.begin()
      try {
        run.startLoading()
        const answer = deferred<string>()
        controller.signal.addEventListener('abort', () => answer.reject(new DOMException('aborted', 'AbortError')))
        requests.push({ text, controller, answer })
        const rows = await answer.promise
        if (!run.mayShow()) return
        shown.push(rows)
      } finally {
        run.finish()
      }
    },
    { pendingSearchRef: pendingSearch, ...options },
  )
  return { throttle, requests, shown, runs, pendingSearch, texts: () => requests.map((r) => r.text) }
}

beforeEach(() => {
  vi.useFakeTimers()
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('SearchThrottle', () => {
  it('collapses keystrokes during a request into one more request, for the last text', async () => {
    const view = searchingView()
    void view.throttle.triggerSearch('r')
    for (const text of ['re', 'rep', 'repo']) void view.throttle.triggerSearch(text)
    expect(view.texts()).toEqual(['r'])
    expect(view.pendingSearch.value).toBe(true)

    view.requests[0].answer.resolve('rows of r')
    await settle()
    expect(view.texts()).toEqual(['r', 'repo'])
    expect(view.pendingSearch.value).toBe(false)

    view.requests[1].answer.resolve('rows of repo')
    await settle()
    expect(view.texts()).toEqual(['r', 'repo'])
    expect(view.shown).toEqual(['rows of repo'])
    expect(view.runs.loading.value).toBe(false)
    expect(view.throttle.isSearching.value).toBe(false)
  })

  it('keeps loading set from the first request until the pending one has ended', async () => {
    const view = searchingView()
    void view.throttle.triggerSearch('a')
    void view.throttle.triggerSearch('ab')
    view.requests[0].answer.resolve('rows of a')
    await settle()
    expect(view.runs.loading.value).toBe(true)
    view.requests[1].answer.resolve('rows of ab')
    await settle()
    expect(view.runs.loading.value).toBe(false)
  })

  it('lets a trigger that arrives before the pending run starts replace it', async () => {
    const view = searchingView()
    void view.throttle.triggerSearch('a')
    void view.throttle.triggerSearch('b')
    view.requests[0].answer.resolve('rows of a')
    await Promise.resolve()
    await Promise.resolve()
    // The first run has ended; the pending run starts on the next turn.
    expect(view.throttle.isSearching.value).toBe(false)
    void view.throttle.triggerSearch('c')
    await settle()
    view.requests[1].answer.resolve(`rows of ${view.requests[1].text}`)
    await settle()
    expect(view.texts()).toEqual(['a', 'c'])
    expect(view.shown).toEqual(['rows of c'])
  })

  it('cancels the request in flight and forgets the pending run, silently', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const view = searchingView()
    const first = view.throttle.triggerSearch('a')
    void view.throttle.triggerSearch('b')
    const controller = view.throttle.getController()
    expect(controller).toBe(view.requests[0].controller)

    view.throttle.cancelSearch()
    await first
    await settle()
    expect(controller!.signal.aborted).toBe(true)
    expect(view.texts()).toEqual(['a'])
    expect([view.throttle.isSearching.value, view.pendingSearch.value]).toEqual([false, false])
    expect(view.throttle.getController()).toBeNull()
    expect(view.shown).toEqual([])
    expect(error).not.toHaveBeenCalled()
  })

  it('reports a failure other than cancellation and stays usable', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const view = searchingView()
    const failure = new TypeError('Failed to fetch')
    const first = view.throttle.triggerSearch('a')
    view.requests[0].answer.reject(failure)
    await first
    expect(error).toHaveBeenCalledWith('Search error:', failure)
    expect(view.throttle.getController()).toBeNull()

    void view.throttle.triggerSearch('b')
    expect(view.texts()).toEqual(['a', 'b'])
  })

  it('waits out minInterval between the starts of two runs', async () => {
    const view = searchingView({ minInterval: 100 })
    void view.throttle.triggerSearch('a')
    view.requests[0].answer.resolve('rows of a')
    await settle()
    void view.throttle.triggerSearch('b')
    void view.throttle.triggerSearch('c')
    await vi.advanceTimersByTimeAsync(99)
    expect(view.texts()).toEqual(['a'])
    await vi.advanceTimersByTimeAsync(1)
    expect(view.texts()).toEqual(['a', 'b'])
    view.requests[1].answer.resolve('rows of b')
    await vi.advanceTimersByTimeAsync(100)
    expect(view.texts()).toEqual(['a', 'b', 'c'])
  })

  it('settles a run still waiting out minInterval when cancelled', async () => {
    const view = searchingView({ minInterval: 100 })
    void view.throttle.triggerSearch('a')
    view.requests[0].answer.resolve('rows of a')
    await settle()
    const waiting = view.throttle.triggerSearch('b')
    view.throttle.cancelSearch()
    await expect(waiting).resolves.toBeUndefined()
    await vi.advanceTimersByTimeAsync(1000)
    expect(view.texts()).toEqual(['a'])
  })
})

describe('SearchRuns', () => {
  it('drops an older answer that arrives after a newer run began, and keeps loading set', () => {
    const pending = { value: false }
    const runs = new SearchRuns(pending)
    const older = runs.begin()
    older.startLoading()
    const newer = runs.begin()
    newer.startLoading()

    expect(older.mayShow()).toBe(false)
    older.finish()
    expect(runs.loading.value).toBe(true)

    expect(newer.mayShow()).toBe(true)
    newer.finish()
    expect(runs.loading.value).toBe(false)
  })

  it.each([
    [false, true, false],
    [true, false, true],
  ])('with a run pending %s, the newest may show %s and leaves loading %s', (isPending, mayShow, loadingAfter) => {
    const pending = { value: isPending }
    const runs = new SearchRuns(pending)
    const run = runs.begin()
    run.startLoading()
    expect(run.mayShow()).toBe(mayShow)
    run.finish()
    expect(runs.loading.value).toBe(loadingAfter)
  })
})
