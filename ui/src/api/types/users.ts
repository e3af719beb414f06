// The records of the login screen, the session and the cashier permissions, in the back end's snake_case
// (the login screen's own LoginInfo in camelCase).
import type { UtcText } from './scalars'

export type Role = 'owner' | 'cashier'

export interface User {
  id: string
  name: string
  role: Role
  created_at: UtcText
  needs_pin_setup: boolean
}

export interface LoginInfo {
  storeName: string
  storeAddress: string
  openShiftUserIds: string[]
}

export interface CashierPermissions {
  screen_inventory: boolean
  screen_reports: boolean
}
