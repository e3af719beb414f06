// The navigation items with their visibility, re-evaluated whenever the user or the permissions change.
import { computed } from 'vue'
import { navItems } from '../../router/nav'
import { useAuthStore } from '../../stores/auth'
import { usePermissionsStore } from '../../stores/permissions'

export function useNavItems() {
  const auth = useAuthStore()
  const permissions = usePermissionsStore()
  return computed(() => {
    const viewer = {
      isOwner: auth.isOwner,
      canAccessInventory: permissions.canAccessInventory,
      canAccessReports: permissions.canAccessReports,
    }
    return navItems.map((item) => ({ ...item, shown: item.visible(viewer) }))
  })
}
