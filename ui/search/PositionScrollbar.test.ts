import { describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick, ref } from 'vue'
import { mount } from '@vue/test-utils'
import PositionScrollbar from './PositionScrollbar.vue'
import { CONTENT_SEARCH_WINDOW, NAME_SEARCH_WINDOW, useResultWindow, type ResultWindowVariant } from './useResultWindow'

// The bar as a view renders it: present only while the set is larger than one window.
function mountBar(total: number, variant: Readonly<ResultWindowVariant> = NAME_SEARCH_WINDOW) {
  const totalRef = ref(total)
  const requests: number[] = []
  let win!: ReturnType<typeof useResultWindow>
  const Host = defineComponent({
    setup() {
      win = useResultWindow({
        variant,
        total: totalRef,
        pageSize: ref(10),
        currentPage: ref(1),
        rows: ref([]),
        isPageSelection: ref(false),
        requestWindow: (start) => requests.push(start),
        measure: () => ({ top: 40, height: 400 }),
      })
      return () =>
        h('div', { style: 'position: relative' }, [
          win.isBarShown.value
            ? h(PositionScrollbar, {
                top: win.barTop.value,
                height: win.barHeight.value,
                stripHeight: win.barStripHeight.value,
                width: win.barWidth,
                target: win.barTarget.value,
                onScroll: win.onBarScroll,
                onUnmoved: win.onBarUnmoved,
              })
            : null,
        ])
    },
  })
  return { wrapper: mount(Host), win: () => win, totalRef, requests }
}

describe('position bar', () => {
  it.each([
    [95, NAME_SEARCH_WINDOW, '16px', `${400 + 85 * 48}px`],
    [95, CONTENT_SEARCH_WINDOW, '8px', `${400 + 85 * 48}px`],
    [11, NAME_SEARCH_WINDOW, '16px', '800px'],
  ])('T = %i: %o bar is %s wide over a %s strip', async (total, variant, width, strip) => {
    const { wrapper } = mountBar(total, variant)
    await nextTick()
    const bar = wrapper.get('[data-testid="position-scrollbar"]')
    expect(bar.element.getAttribute('style')).toContain(`width: ${width}`)
    expect(bar.element.getAttribute('style')).toContain('height: 400px')
    expect(bar.get('.position-scrollbar__strip').element.getAttribute('style')).toContain(`height: ${strip}`)
  })

  it.each([0, 5, 10])('is absent with T = %i and P = 10', async (total) => {
    const { wrapper } = mountBar(total)
    await nextTick()
    expect(wrapper.find('[data-testid="position-scrollbar"]').exists()).toBe(false)
  })

  it('drives the window from its offset', async () => {
    vi.useFakeTimers()
    const { wrapper, win, requests } = mountBar(95)
    await nextTick()
    const bar = wrapper.get('[data-testid="position-scrollbar"]')
    ;(bar.element as HTMLElement).scrollTop = 480
    await bar.trigger('scroll')
    expect(win().start.value).toBe(10)
    vi.advanceTimersByTime(100)
    expect(requests).toEqual([10])
    wrapper.unmount()
    vi.useRealTimers()
  })

  it('moves to its target and says when it already stood there', async () => {
    const props = { top: 0, height: 400, stripHeight: 4480, width: 16, target: { offset: 0, seq: 0 } }
    const wrapper = mount(PositionScrollbar, { props })
    await nextTick()
    expect(wrapper.emitted('unmoved')).toHaveLength(1)
    await wrapper.setProps({ target: { offset: 480, seq: 1 } })
    expect((wrapper.element as HTMLElement).scrollTop).toBe(480)
    expect(wrapper.emitted('unmoved')).toHaveLength(1)
    await wrapper.setProps({ target: { offset: 480, seq: 2 } })
    expect(wrapper.emitted('unmoved')).toHaveLength(2)
    await wrapper.trigger('scroll')
    expect(wrapper.emitted('scroll')?.at(-1)).toEqual([480])
  })
})
