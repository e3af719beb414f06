// The one navigation guard: who may see which screen. The first rule that applies decides; going to a
// named route replaces the navigation, which then passes the guard again.
export interface GuardTarget {
  name?: string | symbol | null
  path: string
  meta: { requiresOwner?: boolean }
}

// Read live: the permissions may change while rule 4 waits for them.
export interface GuardState {
  readonly isAuthenticated: boolean
  readonly isOwner: boolean
  readonly permissionsLoaded: boolean
  readonly canAccessInventory: boolean
  readonly canAccessReports: boolean
  // Never rejects; a failure leaves the defaults in force and the store unloaded.
  loadPermissions(): Promise<void>
}

export type GuardDecision = true | { name: 'auth' | 'pos' }

export async function decideNavigation(to: GuardTarget, state: GuardState): Promise<GuardDecision> {
  if (!state.isAuthenticated && to.name !== 'auth') return { name: 'auth' }
  if (state.isAuthenticated && to.name === 'auth') return { name: 'pos' }
  if (to.meta.requiresOwner && !state.isOwner) return { name: 'pos' }
  if (state.isAuthenticated && !state.isOwner && !state.permissionsLoaded) await state.loadPermissions()
  if (to.path === '/inventory' && !state.isOwner && !state.canAccessInventory) return { name: 'pos' }
  if (to.path === '/reports' && !state.isOwner && !state.canAccessReports) return { name: 'pos' }
  return true
}
