/**
 * The service base URL and the session token: the two pieces of state every request depends on.
 *
 * The base URL lives in the local store (`apiBaseUrl`) and in memory; it is used exactly as
 * stored, with no slash added, removed or checked. The session token lives in the platform's
 * credential store (host commands inside the desktop host, sessionStorage in a plain browser),
 * never in the local store, and is mirrored in memory so the route guard can test it at once.
 */
import { ref, readonly } from 'vue'
import { isHostAvailable, secretDelete, secretGet, secretSet } from './host'

export const API_BASE_URL_KEY = 'apiBaseUrl'
export const TOKEN_ENTRY = 'access_token'

/** The default base URL for a page served with the given protocol ("https:", "http:", a host scheme). */
export function defaultApiBaseUrl(pageProtocol: string): string {
  return pageProtocol === 'https:' ? 'https://127.0.0.1:443' : 'http://127.0.0.1:80'
}

const apiBaseUrlRef = ref('')

/** The current base URL, reactive and read-only; views read it once when they are created. */
export const apiBaseUrl = readonly(apiBaseUrlRef)

export function currentApiBaseUrl(): string {
  return apiBaseUrlRef.value
}

/** Settles the base URL at start-up: the stored value, else the default (which is not stored). */
export function initApiBaseUrl(storage: Storage = localStorage, pageProtocol = location.protocol): string {
  const stored = storage.getItem(API_BASE_URL_KEY)
  apiBaseUrlRef.value = stored ?? defaultApiBaseUrl(pageProtocol)
  return apiBaseUrlRef.value
}

/** Stores the text as the base URL, unchanged and unchecked. */
export function updateApiBaseUrl(url: string, storage: Storage = localStorage): void {
  storage.setItem(API_BASE_URL_KEY, url)
  apiBaseUrlRef.value = url
}

export interface CredentialStore {
  get(name: string): Promise<string | null>
  set(name: string, value: string): Promise<void>
  delete(name: string): Promise<void>
}

export const hostCredentialStore: CredentialStore = {
  get: secretGet,
  set: secretSet,
  delete: secretDelete,
}

/** The plain-browser stand-in: the secret lasts as long as the tab. */
export function storageCredentialStore(storage: Storage): CredentialStore {
  return {
    async get(name) {
      return storage.getItem(name)
    },
    async set(name, value) {
      storage.setItem(name, value)
    },
    async delete(name) {
      storage.removeItem(name)
    },
  }
}

export function defaultCredentialStore(): CredentialStore {
  return isHostAvailable() ? hostCredentialStore : storageCredentialStore(sessionStorage)
}

let credentialStore: CredentialStore | null = null
const tokenRef = ref<string | null>(null)

function store(): CredentialStore {
  credentialStore ??= defaultCredentialStore()
  return credentialStore
}

/**
 * Loads the token once at start-up. A token left in the local store by an earlier installation
 * is moved into the credential store and removed from the local store. A credential store that
 * cannot be reached leaves the user signed out.
 */
export async function loadSessionToken(
  credentials: CredentialStore = defaultCredentialStore(),
  storage: Storage = localStorage,
): Promise<string | null> {
  credentialStore = credentials
  const legacy = storage.getItem(TOKEN_ENTRY)
  if (legacy !== null) {
    storage.removeItem(TOKEN_ENTRY)
    tokenRef.value = legacy
    try {
      await credentials.set(TOKEN_ENTRY, legacy)
    } catch (err) {
      console.error('Failed to move the session token into the credential store:', errorText(err))
    }
    return tokenRef.value
  }
  try {
    tokenRef.value = await credentials.get(TOKEN_ENTRY)
  } catch (err) {
    console.error('Credential store unavailable, signed out:', errorText(err))
    tokenRef.value = null
  }
  return tokenRef.value
}

export function readSessionToken(): string | null {
  return tokenRef.value
}

export async function storeSessionToken(token: string): Promise<void> {
  tokenRef.value = token
  try {
    await store().set(TOKEN_ENTRY, token)
  } catch (err) {
    console.error('Failed to keep the session token in the credential store:', errorText(err))
  }
}

export async function removeSessionToken(): Promise<void> {
  tokenRef.value = null
  try {
    await store().delete(TOKEN_ENTRY)
  } catch (err) {
    console.error('Failed to remove the session token from the credential store:', errorText(err))
  }
}

export function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err)
}
