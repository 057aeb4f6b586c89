import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import { useSearchThrottle } from './useSearchThrottle'

beforeEach(() => {
  vi.useFakeTimers()
})
afterEach(() => {
  vi.useRealTimers()
})

it('shows its flags reactively and cancels the request in flight when the view closes', async () => {
  const signals: AbortSignal[] = []
  const View = defineComponent({
    setup() {
      const search = useSearchThrottle<string>(async (controller) => {
        const run = search.beginRun()
        run.startLoading()
        signals.push(controller.signal)
        try {
          await new Promise((_, reject) => controller.signal.addEventListener('abort', () => reject(controller.signal.reason)))
        } finally {
          run.finish()
        }
      })
      return () =>
        h('button', { onClick: () => search.triggerSearch('q') }, `${search.loading.value} ${search.isSearching.value}`)
    },
  })
  const wrapper = mount(View)
  expect(wrapper.text()).toBe('false false')

  await wrapper.get('button').trigger('click')
  await nextTick()
  expect(wrapper.text()).toBe('true true')

  wrapper.unmount()
  await vi.advanceTimersByTimeAsync(0)
  expect(signals.map((s) => s.aborted)).toEqual([true])
})
