// @vitest-environment happy-dom
// The store, POS and permissions tabs never save what they failed to load: after a failed load their Save stays
// disabled and no update reaches the bridge; after a load that succeeds, Save sends what the fields show. The
// store and POS tabs show their fields while the load is out, but take no typing or click until it answers.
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
// While set, the get_ commands wait for it to be called.
let holdLoads: Promise<void> | null

beforeEach(() => {
  calls = []
  failLoads = false
  failSaves = false
  holdLoads = null
  window.varno = {
    invoke: async (name: string, args: unknown) => {
      calls.push([name, args])
      if (name.startsWith('get_') && holdLoads) await holdLoads
      if (name.startsWith('get_') && failLoads) throw { type: 'Database', message: 'database is locked' }
      if (name === 'get_store_settings') return { storeName: 'Дүкен', storeAddress: 'Алматы', storeIin: '1', storePhone: '2' }
      if (name === 'get_pos_settings') return { blockZeroStock: false }
      if (name === 'get_cashier_permissions') return { screen_inventory: false, screen_reports: true }
      if (name.startsWith('update_') && failSaves) throw { type: 'Validation', message: 'Только владелец' }
      return null
    },
    framework: async () => null,
    onCloseRequested: async () => async () => {},
    onNotice: () => () => {},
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

describe('a form tab whose load is still out', () => {
  // [tab, its fields, what they show before the answer, what they show after it]
  const forms = [
    ['store', StoreTab, '[data-test^=store-store]', ['', '', '', ''], ['Дүкен', 'Алматы', '1', '2']],
    ['pos', PosTab, '[data-test=pos-block]', [true], [false]],
  ] as const
  const shown = (tab: ReturnType<typeof mountTab>, css: string) =>
    tab.findAll(css).map((w) => {
      const input = w.element as HTMLInputElement
      return input.type === 'checkbox' ? input.checked : input.value
    })

  it.each(forms)('%s: its fields show the defaults and take nothing until the stored values are in', async (_name, component, css, before, after) => {
    let answer = () => {}
    holdLoads = new Promise((resolve) => (answer = resolve))
    const tab = mountTab(component)
    await flushPromises()
    expect(shown(tab, css)).toEqual(before)
    expect(tab.findAll(css).map((w) => w.attributes('disabled') !== undefined)).toEqual(before.map(() => true))
    expect(tab.find('[data-loading]').exists()).toBe(true)
    answer()
    await flushPromises()
    expect(shown(tab, css)).toEqual(after)
    expect(tab.findAll(css).map((w) => w.attributes('disabled') !== undefined)).toEqual(after.map(() => false))
    expect(tab.find('[data-loading]').exists()).toBe(false)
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
    expect(tab.emitted('error')).toEqual([['Ошибка сохранения прав', '']])
    expect(usePermissionsStore().loaded).toBe(false)
  })
})
