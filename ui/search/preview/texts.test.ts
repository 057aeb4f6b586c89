import { describe, expect, it } from 'vitest'
import { previewText } from './texts'

describe('previewText', () => {
  it.each([
    ['en', 'download', 'Download'],
    ['zh', 'download', '下载'],
    ['en', 'previewOf', 'Preview: '],
    ['zh', 'previewOf', '预览: '],
    ['zh', 'unsupportedFormat', '不支持的文件格式'],
    ['en', 'downloadFile', 'Download File'],
    ['zh', 'previewError', '预览失败'],
    ['zh', 'close', '关闭'],
    ['fr', 'close', 'close'],
    ['', 'previewError', 'previewError'],
  ] as const)('%s %s is "%s"', (locale, key, text) => {
    expect(previewText(locale, key)).toBe(text)
  })
})
