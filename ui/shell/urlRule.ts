/**
 * The login form's URL check, the only syntax check a base URL ever gets.
 *
 * Accepted: at most 2048 characters; a scheme of letters and "://" (or just "//"); as host the
 * name localhost, an IPv4 address, a bracketed IPv6 address or a dotted name whose last label
 * has at least two letters; an optional ":" and port of 2 to 5 digits; an optional path, query
 * or fragment without white space. Letters in any case.
 */
const OCTET = '(?:25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)'
const IPV4 = `(?:${OCTET}\\.){3}${OCTET}`
const H16 = '[0-9a-f]{1,4}'
// Full, compressed ("::") and IPv4-suffixed forms, with an optional zone.
const IPV6 =
  '\\[(?:' +
  [
    `(?:${H16}:){7}${H16}`,
    `(?:${H16}:){1,7}:`,
    `(?:${H16}:){1,6}:${H16}`,
    `(?:${H16}:){1,5}(?::${H16}){1,2}`,
    `(?:${H16}:){1,4}(?::${H16}){1,3}`,
    `(?:${H16}:){1,3}(?::${H16}){1,4}`,
    `(?:${H16}:){1,2}(?::${H16}){1,5}`,
    `${H16}:(?::${H16}){1,6}`,
    `:(?::${H16}){1,7}`,
    '::',
    `(?:${H16}:){6}${IPV4}`,
    `::(?:ffff(?::0{1,4})?:)?${IPV4}`,
    `(?:${H16}:){1,4}:${IPV4}`,
  ].join('|') +
  ')(?:%[0-9a-z._~-]+)?\\]'
const LABEL = '[a-z0-9\\u00a1-\\uffff](?:[a-z0-9\\u00a1-\\uffff-]{0,61}[a-z0-9\\u00a1-\\uffff])?'
const DOTTED_NAME = `(?:${LABEL}\\.)+[a-z\\u00a1-\\uffff]{2,}`
const HOST = `(?:localhost|${IPV4}|${IPV6}|${DOTTED_NAME})`

const URL_PATTERN = new RegExp(`^(?:[a-z]+:)?//${HOST}(?::\\d{2,5})?(?:[/?#]\\S*)?$`, 'i')

export const MAX_URL_LENGTH = 2048

export function isValidUrl(text: string): boolean {
  return text.length <= MAX_URL_LENGTH && URL_PATTERN.test(text)
}
