// Routes of the shell. Every screen is a module of its own, fetched on its first visit; the route path
// lives in the address's fragment, so the page itself is always the one entry document.
import { createRouter, createWebHashHistory, type RouteRecordRaw, type Router } from 'vue-router'
import { useAuthStore } from '../stores/auth'
import { usePermissionsStore } from '../stores/permissions'
import { decideNavigation, type GuardState } from './guard'

export type LayoutName = 'auth' | 'pos' | 'sidebar'

declare module 'vue-router' {
  interface RouteMeta {
    layout?: LayoutName
    requiresOwner?: boolean
  }
}

// The login screen's module: the first screen of every start, so the entry fetches it while the page waits
// for the start-up and the route then finds it loaded.
export const loadFirstScreen = () => import('../views/AuthView.vue')

export const routes: RouteRecordRaw[] = [
  { path: '/', redirect: '/pos' },
  { path: '/auth', name: 'auth', meta: { layout: 'auth' }, component: loadFirstScreen },
  { path: '/pos', name: 'pos', meta: { layout: 'pos' }, component: () => import('../views/PosView.vue') },
  {
    path: '/inventory',
    name: 'inventory',
    meta: { layout: 'sidebar' },
    component: () => import('../views/InventoryView.vue'),
  },
  {
    path: '/reports',
    name: 'reports',
    meta: { layout: 'sidebar' },
    component: () => import('../views/ReportsView.vue'),
  },
  {
    path: '/settings',
    name: 'settings',
    meta: { layout: 'sidebar', requiresOwner: true },
    component: () => import('../views/SettingsView.vue'),
  },
]

// The stores as the guard reads them, at the moment it reads them.
export function storeGuardState(): GuardState {
  const auth = useAuthStore()
  const permissions = usePermissionsStore()
  return {
    get isAuthenticated() {
      return auth.isAuthenticated
    },
    get isOwner() {
      return auth.isOwner
    },
    get permissionsLoaded() {
      return permissions.loaded
    },
    get canAccessInventory() {
      return permissions.canAccessInventory
    },
    get canAccessReports() {
      return permissions.canAccessReports
    },
    loadPermissions: () => permissions.load(),
  }
}

export function createAppRouter(): Router {
  const router = createRouter({ history: createWebHashHistory(), routes })
  router.beforeEach((to) => decideNavigation(to, storeGuardState()))
  router.onError((error) => console.error('[Router] navigation failed', error))
  return router
}
