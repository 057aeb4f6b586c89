import { createI18n } from 'vue-i18n'
import en, { type MessageTable } from './en'
import zh from './zh'

export type Locale = 'zh' | 'en'

export type { MessageTable }

export const messages: Record<Locale, MessageTable> = { en, zh }

/** Reads a stored locale value: "en" is English, anything else (absent included) Chinese. */
export function toLocale(value: string | null | undefined): Locale {
  return value === 'en' ? 'en' : 'zh'
}

/**
 * The application's message facility in composition mode. Chinese is the
 * fallback for any key missing from the current locale; `$t` is available in
 * every template. The locale may be given as stored (see `toLocale`). Writing `i18n.global.locale.value` re-renders bound texts.
 */
export function createAppI18n(locale: Locale | string | null | undefined) {
  return createI18n<[MessageTable], Locale, false>({
    legacy: false,
    locale: toLocale(locale),
    fallbackLocale: 'zh',
    globalInjection: true,
    messages,
  })
}

export type AppI18n = ReturnType<typeof createAppI18n>
