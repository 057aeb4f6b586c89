/**
 * The one place where markup from outside (the user agreement, snippets, Markdown, HTML
 * previews) is made safe to render: scripts, event-handler attributes, javascript: URLs and
 * other active content are removed; formatting stays.
 */
import DOMPurify from 'dompurify'

export function sanitizeHtml(html: string): string {
  return DOMPurify.sanitize(html, { USE_PROFILES: { html: true } })
}
