// The cashier role's two screen switches.
import { invokeCommand } from './invoke'
import type { CashierPermissions } from './types'

export const permissionsApi = {
  getCashierPermissions: () => invokeCommand<CashierPermissions>('get_cashier_permissions'),
  async updateCashierPermissions(callerId: string, permissions: CashierPermissions): Promise<void> {
    const { screen_inventory, screen_reports } = permissions
    await invokeCommand('update_cashier_permissions', { callerId, permissions: { screen_inventory, screen_reports } })
  },
}
