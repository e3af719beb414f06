// The cashier role's screen permissions as the back end stores them. The owner is never limited by them
// (callers test isOwner first), but the store holds them for the owner too.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { permissionsApi } from '../api/permissions'
import type { CashierPermissions } from '../api/types'

const defaults = (): CashierPermissions => ({ screen_inventory: true, screen_reports: false })

export const usePermissionsStore = defineStore('permissions', () => {
  const permissions = ref<CashierPermissions>(defaults())
  const loaded = ref(false)
  const canAccessInventory = computed(() => permissions.value.screen_inventory)
  const canAccessReports = computed(() => permissions.value.screen_reports)

  // Never fails outwards: on any failure the store keeps what it had and stays unloaded, so the next
  // navigation that needs it asks again.
  async function load(): Promise<void> {
    try {
      const answer = await permissionsApi.getCashierPermissions()
      permissions.value = { screen_inventory: answer.screen_inventory, screen_reports: answer.screen_reports }
      loaded.value = true
    } catch (error) {
      console.warn('[Permissions] load failed', error)
    }
  }

  function set(record: CashierPermissions): void {
    permissions.value = { screen_inventory: record.screen_inventory, screen_reports: record.screen_reports }
    loaded.value = true
  }

  function clear(): void {
    permissions.value = defaults()
    loaded.value = false
  }

  return { permissions, loaded, canAccessInventory, canAccessReports, load, set, clear }
})
