// The preview dialog's own texts, outside the message catalogue. The frame's language picks the
// column; any other language shows the key itself.

export type PreviewTextKey = 'download' | 'close' | 'unsupportedFormat' | 'previewError' | 'downloadFile' | 'previewOf'

const TEXTS: Readonly<Record<string, Readonly<Record<PreviewTextKey, string>>>> = {
  en: {
    download: 'Download',
    close: 'Close',
    unsupportedFormat: 'Unsupported file format',
    previewError: 'Preview failed',
    downloadFile: 'Download File',
    previewOf: 'Preview: ',
  },
  zh: {
    download: '下载',
    close: '关闭',
    unsupportedFormat: '不支持的文件格式',
    previewError: '预览失败',
    downloadFile: '下载文件',
    previewOf: '预览: ',
  },
}

export function previewText(locale: string, key: PreviewTextKey): string {
  return Object.hasOwn(TEXTS, locale) ? TEXTS[locale][key] : key
}
