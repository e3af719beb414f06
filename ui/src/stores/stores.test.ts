// The session, shift and permission stores over a scripted bridge: the real API objects and command
// wrapper answer from a table of command handlers, and every command sent is recorded in order.
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useAuthStore } from './auth'
import { usePermissionsStore } from './permissions'
import { useShiftStore } from './shift'

type Handler = (args: Record<string, unknown>) => unknown | Promise<unknown>
let handlers: Record<string, Handler> = {}
let sent: string[] = []

const owner = { id: 'U1', name: 'Владелец', role: 'owner', created_at: '2026-01-01T00:00:00Z', needs_pin_setup: false }
const cashier = { ...owner, id: 'U2', name: 'Айгуль', role: 'cashier' }
const openShift = { id: 'S1', userId: 'U2', openedAt: '2026-01-01T08:00:00Z', closedAt: null, status: 'open' }
const validation = (message: string) => ({ type: 'Validation', message })

function install(table: Record<string, Handler>) {
  handlers = table
  sent = []
  ;(globalThis as { window?: unknown }).window = {
    varno: {
      invoke: async (name: string, args: Record<string, unknown>) => {
        sent.push(name)
        const h = handlers[name]
        if (!h) throw { type: 'Internal', message: `unscripted ${name}` }
        return h(args)
      },
      framework: async () => null,
      onCloseRequested: async () => async () => {},
      onNotice: () => () => {},
    },
  }
}

beforeEach(() => {
  setActivePinia(createPinia())
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => {
  delete (globalThis as { window?: unknown }).window
  vi.restoreAllMocks()
})

describe('login', () => {
  it('authenticates, then loads permissions, then asks for the current shift', async () => {
    install({
      authenticate: (a) => {
        expect(a).toEqual({ userId: 'U2', pin: '1234' })
        return cashier
      },
      get_cashier_permissions: () => ({ screen_inventory: false, screen_reports: true }),
      get_current_shift: (a) => {
        expect(a).toEqual({ userId: 'U2' })
        return openShift
      },
    })
    const auth = useAuthStore()
    await auth.login('U2', '1234')
    expect(sent).toEqual(['authenticate', 'get_cashier_permissions', 'get_current_shift'])
    expect(auth.isAuthenticated).toBe(true)
    expect(auth.isOwner).toBe(false)
    expect(useShiftStore().isOpen).toBe(true)
    expect(usePermissionsStore().loaded).toBe(true)
    expect(usePermissionsStore().canAccessReports).toBe(true)
    expect(auth.loading).toBe(false)
  })

  it('keeps the cashier permissions for the owner too', async () => {
    install({
      authenticate: () => owner,
      get_cashier_permissions: () => ({ screen_inventory: false, screen_reports: false }),
      get_current_shift: () => null,
    })
    const auth = useAuthStore()
    await auth.login('U1', '1')
    expect(auth.isOwner).toBe(true)
    expect(usePermissionsStore().canAccessInventory).toBe(false)
    expect(useShiftStore().isOpen).toBe(false)
  })

  it.each([
    ['a wrong PIN', validation('Неверный PIN-код'), 'Неверный PIN-код'],
    ['a lockout passes its code through', validation('TOO_MANY_ATTEMPTS:45'), 'TOO_MANY_ATTEMPTS:45'],
    ['a PIN never set passes its code through', validation('PIN_SETUP_REQUIRED'), 'PIN_SETUP_REQUIRED'],
  ])('%s rejects with the mapped error and leaves every store empty', async (_name, failure, message) => {
    install({
      authenticate: () => {
        throw failure
      },
    })
    const auth = useAuthStore()
    const shift = useShiftStore()
    const permissions = usePermissionsStore()
    shift.setShift(openShift as never)
    permissions.set({ screen_inventory: false, screen_reports: true })
    await expect(auth.login('U2', '9')).rejects.toThrow(message)
    expect(auth.user).toBeNull()
    expect(shift.isOpen).toBe(false)
    expect(permissions.loaded).toBe(false)
    expect(permissions.permissions).toEqual({ screen_inventory: true, screen_reports: false })
    expect(auth.loading).toBe(false)
    expect(sent).toEqual(['authenticate'])
  })

  it('logs in although the permissions and the current shift cannot be read', async () => {
    install({
      authenticate: () => cashier,
      get_cashier_permissions: () => {
        throw { type: 'Database', message: 'error returned from database: (code: 5) database is locked' }
      },
      get_current_shift: () => {
        throw 'bridge gone'
      },
    })
    const auth = useAuthStore()
    await auth.login('U2', '1')
    expect(auth.isAuthenticated).toBe(true)
    expect(usePermissionsStore().loaded).toBe(false)
    expect(usePermissionsStore().canAccessInventory).toBe(true)
    expect(usePermissionsStore().canAccessReports).toBe(false)
    expect(useShiftStore().isOpen).toBe(false)
  })

  it('does nothing when called while a login runs', async () => {
    let release!: (u: unknown) => void
    install({
      authenticate: () => new Promise((r) => (release = r)),
      get_cashier_permissions: () => ({ screen_inventory: true, screen_reports: false }),
      get_current_shift: () => null,
    })
    const auth = useAuthStore()
    const first = auth.login('U2', '1')
    await auth.login('U1', '2')
    expect(sent).toEqual(['authenticate'])
    release(cashier)
    await first
    expect(auth.user?.id).toBe('U2')
    expect(sent).toEqual(['authenticate', 'get_cashier_permissions', 'get_current_shift'])
  })
})

describe('logout', () => {
  async function loggedIn() {
    install({
      authenticate: () => cashier,
      get_cashier_permissions: () => ({ screen_inventory: false, screen_reports: true }),
      get_current_shift: () => openShift,
    })
    await useAuthStore().login('U2', '1')
  }

  it('forgets the user, the shift and the permissions once the back end has ended the session', async () => {
    await loggedIn()
    handlers.logout = () => null
    await useAuthStore().logout()
    expect(useAuthStore().isAuthenticated).toBe(false)
    expect(useShiftStore().isOpen).toBe(false)
    expect(usePermissionsStore().permissions).toEqual({ screen_inventory: true, screen_reports: false })
    expect(usePermissionsStore().loaded).toBe(false)
  })

  it('keeps everything when the back end refuses', async () => {
    await loggedIn()
    handlers.logout = () => {
      throw { type: 'Database', message: 'error returned from database: (code: 5) database is locked' }
    }
    await expect(useAuthStore().logout()).rejects.toThrow('Ошибка базы данных. Повторите попытку.')
    expect(useAuthStore().user?.id).toBe('U2')
    expect(useShiftStore().isOpen).toBe(true)
    expect(usePermissionsStore().canAccessReports).toBe(true)
  })
})
