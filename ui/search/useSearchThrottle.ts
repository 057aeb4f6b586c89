import { getCurrentInstance, onUnmounted, ref, type Ref } from 'vue'
import { SearchRuns, SearchThrottle, type SearchRoutine } from './searchThrottle'

export interface UseSearchThrottleOptions {
  minInterval?: number
  /** The view's own pending flag; created when not given. */
  pendingSearchRef?: Ref<boolean>
}

/**
 * A view's search throttle with reactive flags and its run bookkeeping.
 * Inside a component the request in flight is cancelled when it unmounts.
 */
export function useSearchThrottle<A>(routine: SearchRoutine<A>, options: UseSearchThrottleOptions = {}) {
  const pendingSearch = options.pendingSearchRef ?? ref(false)
  const isSearching = ref(false)
  const loading = ref(false)
  const throttle = new SearchThrottle<A>(routine, {
    minInterval: options.minInterval,
    pendingSearchRef: pendingSearch,
    isSearchingRef: isSearching,
  })
  const runs = new SearchRuns(pendingSearch, loading)
  if (getCurrentInstance()) onUnmounted(throttle.cancelSearch)
  return {
    triggerSearch: throttle.triggerSearch,
    cancelSearch: throttle.cancelSearch,
    getController: throttle.getController,
    isSearching,
    pendingSearch,
    loading,
    /** Begins a run of the request routine: see `SearchRuns`. */
    beginRun: () => runs.begin(),
  }
}
