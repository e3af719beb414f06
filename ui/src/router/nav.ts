// The navigation items of both navigating layouts, in their order, and who sees each one.
export interface NavItem {
  to: string
  icon: string
  labelKey: string
  visible: (who: NavViewer) => boolean
}

export interface NavViewer {
  isOwner: boolean
  canAccessInventory: boolean
  canAccessReports: boolean
}

export const navItems: readonly NavItem[] = [
  { to: '/pos', icon: 'shopping-cart', labelKey: 'nav.pos', visible: () => true },
  { to: '/inventory', icon: 'box', labelKey: 'nav.inventory', visible: (w) => w.isOwner || w.canAccessInventory },
  { to: '/reports', icon: 'chart-bar', labelKey: 'nav.reports', visible: (w) => w.isOwner || w.canAccessReports },
  { to: '/settings', icon: 'cog', labelKey: 'nav.settings', visible: (w) => w.isOwner },
]
