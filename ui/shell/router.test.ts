import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { createAppRouter } from './router'
import { loadSessionToken, removeSessionToken, storageCredentialStore, storeSessionToken } from './session'

// The views themselves are not under test here; keep their chunks out of the run.
vi.mock('./LoginView.vue', () => ({ default: { render: () => null } }))
vi.mock('../search/SearchView.vue', () => ({ default: { render: () => null } }))
vi.mock('../content/ContentSearchView.vue', () => ({ default: { render: () => null } }))
vi.mock('../launchers/QuickLauncherView.vue', () => ({ default: { render: () => null } }))
vi.mock('../launchers/LauncherPanelView.vue', () => ({ default: { render: () => null } }))
vi.mock('../settings/SettingsView.vue', () => ({ default: { render: () => null } }))

beforeEach(async () => {
  sessionStorage.clear()
  await loadSessionToken(storageCredentialStore(sessionStorage), localStorage)
})
afterEach(async () => {
  await removeSessionToken()
})

const guarded = ['/search', '/content-search', '/quick-launcher', '/launcher-panel', '/settings']

describe('sign-in guard', () => {
  it.each(guarded)('sends %s to the login view without a token', async (path) => {
    const router = createAppRouter(createMemoryHistory())
    await router.push(path)
    expect(router.currentRoute.value.name).toBe('Login')
  })

  it.each(guarded)('lets %s through with a token', async (path) => {
    await storeSessionToken('tok')
    const router = createAppRouter(createMemoryHistory())
    await router.push(path)
    expect(router.currentRoute.value.path).toBe(path)
  })

  it.each([false, true])('redirects / to the login view and never away from it (token held: %s)', async (signedIn) => {
    if (signedIn) await storeSessionToken('tok')
    const router = createAppRouter(createMemoryHistory())
    await router.push('/')
    expect(router.currentRoute.value.path).toBe('/login')
  })

  it.each(['/index.html', '/no-such-view', '/search/extra'])('starts %s at the root, so the login view shows', async (path) => {
    const router = createAppRouter(createMemoryHistory())
    await router.push(path)
    expect(router.currentRoute.value.path).toBe('/login')
  })

  it('keeps the query of a guarded route that passes', async () => {
    await storeSessionToken('tok')
    const router = createAppRouter(createMemoryHistory())
    await router.push('/search?L2hvbWUvdQ==')
    expect(router.currentRoute.value.fullPath).toBe('/search?L2hvbWUvdQ==')
  })
})
