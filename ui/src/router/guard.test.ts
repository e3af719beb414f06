// The guard's rules as one table: who is logged in, what the permissions store holds and how its load
// goes, against each route.
import { describe, expect, it } from 'vitest'
import { decideNavigation, type GuardState } from './guard'
import { navItems } from './nav'

type Who = 'logged out' | 'owner' | 'cashier'
type Perms =
  | { kind: 'loaded'; inventory: boolean; reports: boolean }
  | { kind: 'unloaded, load gives'; inventory: boolean; reports: boolean }
  | { kind: 'unloaded, load fails' }

function state(who: Who, perms: Perms) {
  const calls = { load: 0 }
  let loaded = perms.kind === 'loaded'
  let inventory = perms.kind === 'loaded' ? perms.inventory : true
  let reports = perms.kind === 'loaded' ? perms.reports : false
  const s: GuardState = {
    isAuthenticated: who !== 'logged out',
    isOwner: who === 'owner',
    get permissionsLoaded() {
      return loaded
    },
    get canAccessInventory() {
      return inventory
    },
    get canAccessReports() {
      return reports
    },
    async loadPermissions() {
      calls.load++
      if (perms.kind === 'unloaded, load gives') {
        inventory = perms.inventory
        reports = perms.reports
        loaded = true
      }
    },
  }
  return { s, calls }
}

const routes = {
  auth: { name: 'auth', path: '/auth', meta: {} },
  pos: { name: 'pos', path: '/pos', meta: {} },
  inventory: { name: 'inventory', path: '/inventory', meta: {} },
  reports: { name: 'reports', path: '/reports', meta: {} },
  settings: { name: 'settings', path: '/settings', meta: { requiresOwner: true } },
}
type Route = keyof typeof routes
const ok = true
const toAuth = { name: 'auth' }
const toPos = { name: 'pos' }

const onlyInv: Perms = { kind: 'loaded', inventory: true, reports: false }
const onlyRep: Perms = { kind: 'loaded', inventory: false, reports: true }
const none: Perms = { kind: 'loaded', inventory: false, reports: false }
const lazyBoth: Perms = { kind: 'unloaded, load gives', inventory: true, reports: true }
const lazyNone: Perms = { kind: 'unloaded, load gives', inventory: false, reports: false }
const failing: Perms = { kind: 'unloaded, load fails' }

// [who, permissions, route, decision, permission loads]
const table: [Who, Perms, Route, unknown, number][] = [
  ['logged out', failing, 'auth', ok, 0],
  ['logged out', failing, 'pos', toAuth, 0],
  ['logged out', failing, 'inventory', toAuth, 0],
  ['logged out', failing, 'reports', toAuth, 0],
  ['logged out', failing, 'settings', toAuth, 0],

  ['owner', none, 'auth', toPos, 0],
  ['owner', none, 'pos', ok, 0],
  ['owner', none, 'inventory', ok, 0],
  ['owner', none, 'reports', ok, 0],
  ['owner', none, 'settings', ok, 0],
  ['owner', failing, 'reports', ok, 0],

  ['cashier', onlyInv, 'auth', toPos, 0],
  ['cashier', onlyInv, 'pos', ok, 0],
  ['cashier', onlyInv, 'inventory', ok, 0],
  ['cashier', onlyInv, 'reports', toPos, 0],
  ['cashier', onlyInv, 'settings', toPos, 0],
  ['cashier', onlyRep, 'inventory', toPos, 0],
  ['cashier', onlyRep, 'reports', ok, 0],

  ['cashier', lazyBoth, 'pos', ok, 1],
  ['cashier', lazyBoth, 'inventory', ok, 1],
  ['cashier', lazyBoth, 'reports', ok, 1],
  ['cashier', lazyNone, 'inventory', toPos, 1],
  ['cashier', lazyNone, 'reports', toPos, 1],
  // The settings rule comes before the wait, so nothing is loaded for it.
  ['cashier', lazyBoth, 'settings', toPos, 0],

  // A failing load leaves the defaults: inventory allowed, reports not.
  ['cashier', failing, 'inventory', ok, 1],
  ['cashier', failing, 'reports', toPos, 1],
  ['cashier', failing, 'pos', ok, 1],
]

describe('navigation guard', () => {
  it.each(table.map(([who, perms, route, expected, loads]) => [`${who}, ${perms.kind}, /${route}`, who, perms, route, expected, loads] as const))(
    '%s',
    async (_name, who, perms, route, expected, loads) => {
      const { s, calls } = state(who, perms)
      expect(await decideNavigation(routes[route], s)).toEqual(expected)
      expect(calls.load).toBe(loads)
    },
  )

  it('asks again at the next navigation after a failed load', async () => {
    const { s, calls } = state('cashier', failing)
    await decideNavigation(routes.pos, s)
    await decideNavigation(routes.inventory, s)
    expect(calls.load).toBe(2)
  })
})

describe('navigation items', () => {
  const visible = (w: { isOwner: boolean; canAccessInventory: boolean; canAccessReports: boolean }) =>
    navItems.filter((i) => i.visible(w)).map((i) => i.to)

  it.each([
    ['owner, whatever the permissions', { isOwner: true, canAccessInventory: false, canAccessReports: false }, ['/pos', '/inventory', '/reports', '/settings']],
    ['cashier with inventory only', { isOwner: false, canAccessInventory: true, canAccessReports: false }, ['/pos', '/inventory']],
    ['cashier with reports only', { isOwner: false, canAccessInventory: false, canAccessReports: true }, ['/pos', '/reports']],
    ['cashier with nothing', { isOwner: false, canAccessInventory: false, canAccessReports: false }, ['/pos']],
  ])('%s', (_name, who, expected) => {
    expect(visible(who)).toEqual(expected)
  })
})
