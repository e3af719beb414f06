// @vitest-environment happy-dom
// The store, POS and permissions tabs never save what they failed to load: after a failed load their Save stays
// disabled and no update reaches the bridge; after a load that succeeds, Save sends what the fields show.
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { createCatalogI18n } from '../../i18n'
import { useAuthStore } from '../../stores/auth'
import { usePermissionsStore } from '../../stores/permissions'
import PermissionsTab from './PermissionsTab.vue'
import PosTab from './PosTab.vue'
import StoreTab from './StoreTab.vue'

let calls: [string, unknown][]
let failLoads: boolean
let failSaves: boolean

beforeEach(() => {
  calls = []
  failLoads = false
  failSaves = false
  window.varno = {
    invoke: async (name: string, args: unknown) => {
      calls.push([name, args])
      if (name.startsWith('get_') && failLoads) throw { type: 'Database', message: 'database is locked' }
      if (name === 'get_store_settings') return { storeName: 'Дүкен', storeAddress: 'Алматы', storeIin: '1', storePhone: '2' }
      if (name === 'get_pos_settings') return { blockZeroStock: false }
      if (name === 'get_cashier_permissions') return { screen_inventory: false, screen_reports: true }
      if (name.startsWith('update_') && failSaves) throw { type: 'Validation', message: 'Только владелец' }
      return null
    },
    framework: async () => null,
    onCloseRequested: async () => async () => {},
  }
})
afterEach(() => {
  delete (window as { varno?: unknown }).varno
})

function mountTab(component: typeof StoreTab | typeof PosTab | typeof PermissionsTab) {
  const pinia = createPinia()
  setActivePinia(pinia)
  useAuthStore().setUser({ id: 'OWNER', name: 'Владелец', role: 'owner', created_at: '', needs_pin_setup: false })
  return mount(component, { global: { plugins: [pinia, createCatalogI18n('ru')] } })
}

// [tab, its save button, the update it sends after a good load]
const tabs = [
  ['store', StoreTab, '[data-test=store-save]', ['update_store_settings', { callerId: 'OWNER', settings: { storeName: 'Дүкен', storeAddress: 'Алматы', storeIin: '1', storePhone: '2' } }]],
  ['pos', PosTab, '[data-test=pos-save]', ['update_pos_settings', { blockZeroStock: false }]],
  [
    'permissions',
    PermissionsTab,
    '[data-test=perm-save]',
    ['update_cashier_permissions', { callerId: 'OWNER', permissions: { screen_inventory: false, screen_reports: true } }],
  ],
] as const

describe('a settings tab whose load failed', () => {
  it.each(tabs)('%s: Save stays disabled, nothing is sent, the error goes to the banner', async (_name, component, save) => {
    failLoads = true
    const tab = mountTab(component)
    await flushPromises()
    expect(tab.emitted('error')?.length).toBe(1)
    const button = tab.get(save)
    expect(button.attributes('disabled')).toBeDefined()
    await button.trigger('click')
    await flushPromises()
    expect(calls.filter(([name]) => name.startsWith('update_'))).toEqual([])
  })

  it.each(tabs)('%s: after a good load Save sends the loaded values', async (_name, component, save, update) => {
    const tab = mountTab(component)
    await flushPromises()
    const button = tab.get(save)
    expect(button.attributes('disabled')).toBeUndefined()
    await button.trigger('click')
    await flushPromises()
    expect(calls.filter(([name]) => name.startsWith('update_'))).toEqual([update])
  })
})

describe('the permissions tab', () => {
  it('copies a saved record into the permissions store', async () => {
    const tab = mountTab(PermissionsTab)
    await flushPromises()
    await tab.get('[data-test=perm-save]').trigger('click')
    await flushPromises()
    const store = usePermissionsStore()
    expect([store.loaded, store.permissions]).toEqual([true, { screen_inventory: false, screen_reports: true }])
  })

  it('says its own text for a refused save, whatever the command said', async () => {
    failSaves = true
    const tab = mountTab(PermissionsTab)
    await flushPromises()
    await tab.get('[data-test=perm-save]').trigger('click')
    await flushPromises()
    expect(tab.emitted('error')).toEqual([['Ошибка сохранения прав']])
    expect(usePermissionsStore().loaded).toBe(false)
  })
})
