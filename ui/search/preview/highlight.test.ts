import { describe, expect, it } from 'vitest'
import { escapedBlock, highlightCode } from './highlight'

const SOURCE = 'const tag = "<img src=x onerror=alert(1)>";\n// <script>alert(2)</script>\n'

function parse(html: string): HTMLElement {
  const host = document.createElement('div')
  host.innerHTML = html
  return host
}

describe('code shown in the preview', () => {
  it.each([
    ['javascript', false],
    ['javascript', true],
    ['rust', false],
    ['text', true],
    ['no-such-language', false],
  ])('%s (dark %s) keeps HTML in the source as text', async (language, dark) => {
    const host = parse(await highlightCode(SOURCE, language, dark))
    expect(host.querySelector('img, script')).toBeNull()
    expect(host.textContent?.trimEnd()).toBe(SOURCE.trimEnd())
  })

  it('colours with the theme asked for', async () => {
    const light = parse(await highlightCode('let x = 1', 'javascript', false)).querySelector('pre')
    const dark = parse(await highlightCode('let x = 1', 'javascript', true)).querySelector('pre')
    expect(light?.className).toContain('github-light')
    expect(dark?.className).toContain('github-dark')
    expect(light?.querySelectorAll('span[style]').length).toBeGreaterThan(1)
  })

  it('the plain fallback escapes every character', () => {
    const host = parse(escapedBlock(SOURCE))
    expect(host.querySelector('img, script')).toBeNull()
    expect(host.querySelector('pre code')?.textContent).toBe(SOURCE)
  })
})
