/**
 * The route table and the sign-in guard. Each view's code is loaded on its first use.
 */
import { createRouter, createWebHistory, type RouteLocationNormalized, type RouteRecordRaw, type Router, type RouterHistory } from 'vue-router'
import { readSessionToken } from './session'

declare module 'vue-router' {
  interface RouteMeta {
    requiresAuth?: boolean
  }
}

/** Loads a view after the kit's full style sheet, which the first screen leaves out. */
function withKitStyles<T>(load: () => Promise<T>): () => Promise<T> {
  return () => import('./kitStyles').then(load)
}

export const routes: RouteRecordRaw[] = [
  { path: '/', redirect: '/login' },
  // The desktop host opens the page as quillmere://app/index.html; that, and any address that
  // names no view, starts at the root like a fresh start.
  { path: '/index.html', redirect: '/' },
  { path: '/login', name: 'Login', component: () => import('./LoginView.vue'), meta: { requiresAuth: false } },
  { path: '/search', name: 'Search', component: withKitStyles(() => import('../search/SearchView.vue')), meta: { requiresAuth: true } },
  {
    path: '/content-search',
    name: 'ContentSearch',
    component: withKitStyles(() => import('../content/ContentSearchView.vue')),
    meta: { requiresAuth: true },
  },
  {
    path: '/quick-launcher',
    name: 'QuickLauncher',
    component: withKitStyles(() => import('../launchers/QuickLauncherView.vue')),
    meta: { requiresAuth: true },
  },
  {
    path: '/launcher-panel',
    name: 'LauncherPanel',
    component: withKitStyles(() => import('../launchers/LauncherPanelView.vue')),
    meta: { requiresAuth: true },
  },
  { path: '/settings', name: 'Settings', component: withKitStyles(() => import('../settings/SettingsView.vue')), meta: { requiresAuth: true } },
  { path: '/:unknown(.*)*', redirect: '/' },
]

/** The guard's decision: a route that needs a session, without a token, goes to the login view. */
export function authRedirect(to: Pick<RouteLocationNormalized, 'matched'>, hasToken: boolean): { name: 'Login' } | true {
  const requiresAuth = to.matched.some((record) => record.meta.requiresAuth)
  return requiresAuth && !hasToken ? { name: 'Login' } : true
}

export function createAppRouter(history: RouterHistory = createWebHistory()): Router {
  const router = createRouter({ history, routes })
  router.beforeEach((to) => authRedirect(to, readSessionToken() !== null))
  return router
}
