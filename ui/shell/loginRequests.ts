/**
 * The login view's requests to the service at the base URL typed in its form. None carries a
 * session token.
 */
import { ServiceClient, fetchVersion } from './serviceClient'

export const AGREEMENT_KEY_PREFIX = 'agreement_accepted_'

/** Acceptance is kept per exact base URL text: two spellings of one address are two services. */
export function agreementKey(baseUrl: string): string {
  return AGREEMENT_KEY_PREFIX + baseUrl
}

export function isAgreementAccepted(baseUrl: string, storage: Storage = localStorage): boolean {
  return storage.getItem(agreementKey(baseUrl)) !== null
}

export function markAgreementAccepted(baseUrl: string, storage: Storage = localStorage): void {
  storage.setItem(agreementKey(baseUrl), 'true')
}

/** GET /api/ver without a time limit; stores the version under `ver`. Failures are only logged. */
export async function requestVersion(baseUrl: string, storage: Storage = localStorage): Promise<void> {
  try {
    storage.setItem('ver', await fetchVersion(new ServiceClient(baseUrl)))
  } catch (err) {
    console.error('Failed to get version info:', err)
  }
}

export type AgreementAnswer = { kind: 'content'; html: string } | { kind: 'refused' }

/** GET /api/agreement. A status outside 2xx is "refused"; a failed request rejects. */
export async function requestAgreement(baseUrl: string): Promise<AgreementAnswer> {
  const response = await new ServiceClient(baseUrl).send('/api/agreement', { method: 'GET' })
  if (!response.ok) return { kind: 'refused' }
  const body = (await response.json()) as { agreement?: unknown } | null
  const html = body && typeof body.agreement === 'string' ? body.agreement : ''
  return { kind: 'content', html }
}

export type LoginAnswer = { kind: 'token'; token: string } | { kind: 'refused'; status: number }

/** POST /api/login with the texts exactly as typed. */
export async function requestLogin(baseUrl: string, username: string, password: string): Promise<LoginAnswer> {
  const response = await new ServiceClient(baseUrl).send('/api/login', {
    method: 'POST',
    body: { username, password },
  })
  if (!response.ok) return { kind: 'refused', status: response.status }
  const body = (await response.json()) as { access_token?: unknown } | null
  const token = body?.access_token
  if (typeof token !== 'string' || token === '') throw new Error('answer of /api/login has no access_token')
  return { kind: 'token', token }
}
