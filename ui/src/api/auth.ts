// Login, users and PINs (the users commands). The caller id that the user commands check is always the
// logged-in user's own.
import { invokeCommand } from './invoke'
import type { LoginInfo, Role, User } from './types'

export const authApi = {
  getLoginInfo: () => invokeCommand<LoginInfo>('get_login_info'),
  logout: () => invokeCommand('logout'),
  getUsers: () => invokeCommand<User[]>('get_users'),
  authenticate: (userId: string, pin: string) => invokeCommand<User>('authenticate', { userId, pin }),
  // Whole seconds of a running PIN lockout, 0 when there is none.
  getLockoutRemaining: (userId: string) => invokeCommand<number>('get_pin_lockout_remaining', { userId }),
  setupInitialPin: (userId: string, newPin: string) => invokeCommand<User>('setup_initial_pin', { userId, newPin }),
  createUser: (callerId: string, name: string, role: Role, pin: string) =>
    invokeCommand<User>('create_user', { callerId, name, role, pin }),
  updateUser: (callerId: string, id: string, name: string, role: Role) =>
    invokeCommand<User>('update_user', { callerId, id, name, role }),
  deleteUser: (callerId: string, id: string) => invokeCommand('delete_user', { callerId, id }),
  changePin: (callerId: string, id: string, newPin: string) => invokeCommand('change_pin', { callerId, id, newPin }),
}
