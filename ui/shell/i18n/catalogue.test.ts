import { afterEach, describe, expect, it, vi } from 'vitest'
import { createAppI18n, messages, toLocale, type Locale } from './index'

type Tree = { [key: string]: string | Tree }

function flatten(tree: Tree, prefix = ''): [string, string][] {
  return Object.entries(tree).flatMap(([name, value]) =>
    typeof value === 'string' ? [[prefix + name, value] as [string, string]] : flatten(value, `${prefix}${name}.`),
  )
}

const en = flatten(messages.en)
const zh = flatten(messages.zh)
const enText = new Map(en)
const zhText = new Map(zh)

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort()
}

describe('message tables', () => {
  it('hold the same 405 keys in the same order in both languages', () => {
    expect(en).toHaveLength(405)
    expect(zh.map(([key]) => key)).toEqual(en.map(([key]) => key))
  })

  it.each([
    ['app', 10],
    ['login', 44],
    ['search', 137],
    ['progress', 7],
    ['contentSearch', 65],
    ['settings', 78],
    ['shortcut', 27],
    ['preset', 33],
    ['common', 4],
  ])('group %s has %i keys, in catalogue position', (group, count) => {
    const groups = [...new Set(en.map(([key]) => key.split('.')[0]))]
    expect(groups).toEqual(['app', 'login', 'search', 'progress', 'contentSearch', 'settings', 'shortcut', 'preset', 'common'])
    expect(en.filter(([key]) => key.startsWith(`${group}.`))).toHaveLength(count)
  })

  it('puts the five shortcut groups first in a sub-group', () => {
    expect(en.filter(([key]) => key.startsWith('shortcut.')).slice(0, 6).map(([key]) => key)).toEqual([
      'shortcut.group.global',
      'shortcut.group.search',
      'shortcut.group.contentSearch',
      'shortcut.group.quickLauncher',
      'shortcut.group.launcherPanel',
      'shortcut.escape',
    ])
  })

  it('uses the same placeholders for each key in both languages', () => {
    const mismatched = en.filter(([key, text]) => placeholders(text).join() !== placeholders(zhText.get(key)!).join())
    expect(mismatched).toEqual([])
  })

  it('has no empty text', () => {
    expect([...en, ...zh].filter(([, text]) => text.trim() === '')).toEqual([])
  })

  it.each([
    ['app.title', 'Quillmere Search', 'Quillmere搜索'],
    ['app.settings', 'Settings', '设置'],
    ['app.login', 'Login', '登录'],
    ['app.search', 'Search', '搜索'],
    ['app.contentSearch', 'Content Search', '内容搜索'],
    ['app.launcherPanel', 'Launcher Panel', '启动器面板'],
    ['app.language', 'Language', '语言'],
    ['app.zh', 'Chinese', '中文'],
    ['app.en', 'English', '英文'],
    ['app.logout', 'Logout', '退出登录'],
    ['login.userAgreement', 'User Agreement', '用户协议'],
    ['login.portScan', 'Port Scan', '端口扫描'],
    ['progress.title', 'Content Rules Update Progress', '内容规则更新进度'],
    ['settings.management', 'Management', '管理'],
    ['settings.systemConfig', 'System Configuration', '系统配置'],
    ['settings.keyboardShortcuts', 'Keyboard Shortcuts', '键盘快捷键'],
    ['settings.remoteServers', 'Remote Servers', '远程服务器'],
    ['settings.contentRules', 'Content Rules', '内容规则'],
    ['shortcut.group.global', 'Global', '全局'],
    ['shortcut.group.search', 'Search View', '搜索视图'],
    ['shortcut.group.contentSearch', 'Content Search', '内容搜索'],
    ['shortcut.group.quickLauncher', 'Quick Launcher', '快速启动器'],
    ['shortcut.group.launcherPanel', 'Launcher Panel', '启动面板'],
    ['preset.title', 'Search Presets', '搜索预设'],
    ['common.cancel', 'Cancel', '取消'],
    ['common.save', 'Save', '保存'],
    ['common.confirm', 'Confirm', '确定'],
    ['common.close', 'Close', '关闭'],
    ['login.scanningProgress', 'Scanning ports {current} of {total}', '正在扫描端口 {current} / {total}'],
    ['login.foundServices', '{count} service(s) found', '已发现 {count} 个服务'],
    ['login.multipleServicesFound', 'Found {count} services', '已找到 {count} 个服务'],
    ['login.portFound', 'Found service at: {url}', '已找到服务：{url}'],
    ['settings.shortcutConflict', 'Conflict with: {action}', '与以下操作冲突: {action}'],
    ['preset.confirmDelete', 'Are you sure you want to delete preset "{name}"?', '确定要删除预设 "{name}" 吗？'],
    ['preset.importSuccess', 'Imported {imported} presets, skipped {skipped}', '已导入 {imported} 个预设，跳过 {skipped} 个'],
    ['preset.conflictMessage', 'A preset named "{name}" already exists. How would you like to handle it?', '已存在名为 "{name}" 的预设，请选择处理方式：'],
  ])('%s reads %j / %j', (key, english, chinese) => {
    expect(enText.get(key)).toBe(english)
    expect(zhText.get(key)).toBe(chinese)
  })

  it('holds exactly the eight texts with placeholders above', () => {
    expect(en.filter(([, text]) => placeholders(text).length > 0).map(([key]) => key)).toEqual([
      'login.scanningProgress',
      'login.foundServices',
      'login.multipleServicesFound',
      'login.portFound',
      'settings.shortcutConflict',
      'preset.confirmDelete',
      'preset.importSuccess',
      'preset.conflictMessage',
    ])
  })

  it('keeps the backslash-n pairs of the drive list placeholder as two characters', () => {
    for (const table of [enText, zhText]) {
      const text = table.get('settings.driveListPlaceholder')!
      expect(text).toContain('C:\\nD:\\nE:')
      expect(text).not.toContain('\n')
    }
  })
})

describe('createAppI18n', () => {
  afterEach(() => vi.restoreAllMocks())

  it.each([
    ['en', 'Scanning ports 100 of 9921'],
    ['zh', '正在扫描端口 100 / 9921'],
  ] as [Locale, string][])('fills placeholders in %s', (locale, expected) => {
    const { t } = createAppI18n(locale).global
    expect(t('login.scanningProgress', { current: 100, total: 9921 })).toBe(expected)
  })

  it.each(['en', 'zh'] as Locale[])('renders every %s text literally, without compile warnings', (locale) => {
    const warn = vi.spyOn(console, 'warn')
    const error = vi.spyOn(console, 'error')
    const { t } = createAppI18n(locale).global
    const table = locale === 'en' ? en : zh
    const wrong = table.flatMap(([key, text]) => {
      const values = Object.fromEntries(placeholders(text).map((name) => [name, `<${name}>`]))
      const expected = text.replace(/\{(\w+)\}/g, '<$1>')
      let rendered: string
      try {
        rendered = t(key, values)
      } catch (failure) {
        rendered = String(failure)
      }
      return rendered === expected ? [] : [{ key, expected, rendered }]
    })
    expect(wrong).toEqual([])
    expect(warn).not.toHaveBeenCalled()
    expect(error).not.toHaveBeenCalled()
  })

  it('switches language in place and falls back to Chinese for a missing key', () => {
    const i18n = createAppI18n('zh')
    const { t } = i18n.global
    expect(t('app.logout')).toBe('退出登录')
    i18n.global.locale.value = 'en'
    expect(t('app.logout')).toBe('Logout')
    i18n.global.setLocaleMessage('en', { ...messages.en, app: { ...messages.en.app, logout: undefined as unknown as string } })
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    expect(t('app.logout')).toBe('退出登录')
  })

  it.each([
    [null, 'zh'],
    [undefined, 'zh'],
    ['zh', 'zh'],
    ['en', 'en'],
    ['fr', 'zh'],
  ])('reads the stored locale %j as %s', (stored, locale) => {
    expect(toLocale(stored)).toBe(locale)
    expect(createAppI18n(stored).global.locale.value).toBe(locale)
  })
})
