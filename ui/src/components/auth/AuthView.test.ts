// @vitest-environment happy-dom
// What the login screen's module cannot show by itself: the view reads the window's keys only while it
// is mounted, draws names as text, and dresses the set-up stage as the owner's whatever the role.
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createMemoryHistory, createRouter } from 'vue-router'
import type { User } from '../../api/types'
import { createCatalogI18n } from '../../i18n'
import AuthView from '../../views/AuthView.vue'

const cashier: User = {
  id: 'U2',
  name: '<img src=x onerror="window.__hit = 1">Айгуль',
  role: 'cashier',
  created_at: '2026-01-02T00:00:00Z',
  needs_pin_setup: false,
}

function installBridge(users: User[]) {
  window.varno = {
    invoke: async (name: string) => {
      if (name === 'get_login_info') return { storeName: '', storeAddress: '', openShiftUserIds: [] }
      if (name === 'get_users') return users
      if (name === 'get_pin_lockout_remaining') return 0
      throw { type: 'Internal', message: `unscripted ${name}` }
    },
    framework: async () => '1.1.2',
    onCloseRequested: async () => async () => {},
    onNotice: () => () => {},
  }
}

async function mountScreen(users: User[]) {
  installBridge(users)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/auth', component: AuthView },
      { path: '/pos', component: { template: '<div />' } },
    ],
  })
  await router.push('/auth')
  const wrapper = mount(AuthView, { global: { plugins: [createPinia(), router, createCatalogI18n('ru')] } })
  await flushPromises()
  return wrapper
}

const press = (key: string) => window.dispatchEvent(new KeyboardEvent('keydown', { key }))

beforeEach(() => {
  document.body.innerHTML = ''
})
afterEach(() => {
  delete window.varno
  vi.restoreAllMocks()
})

describe('AuthView', () => {
  it('types from the window keys while mounted and stops listening once unmounted', async () => {
    const added = vi.spyOn(window, 'addEventListener')
    const removed = vi.spyOn(window, 'removeEventListener')
    const wrapper = await mountScreen([cashier])
    await wrapper.get('[data-user-id="U2"]').trigger('click')
    await flushPromises()
    press('4')
    press('2')
    await flushPromises()
    expect(wrapper.findAll('.pin-box--filled')).toHaveLength(2)
    const listener = added.mock.calls.find(([type]) => type === 'keydown')?.[1]
    expect(listener).toBeTypeOf('function')
    wrapper.unmount()
    expect(removed).toHaveBeenCalledWith('keydown', listener)
  })

  it('shows a name as text, never as markup', async () => {
    const wrapper = await mountScreen([cashier])
    const card = wrapper.get('[data-user-id="U2"]')
    expect(card.find('img').exists()).toBe(false)
    expect(card.text()).toContain(cashier.name)
    await card.trigger('click')
    await flushPromises()
    expect(wrapper.get('[data-role="user-name"]').text()).toBe(cashier.name)
    expect(wrapper.find('img').exists()).toBe(false)
  })

  it("dresses the set-up stage in the owner's colour and role, whatever the user's role", async () => {
    const wrapper = await mountScreen([{ ...cashier, name: 'Айгуль', needs_pin_setup: true }])
    await wrapper.get('[data-user-id="U2"]').trigger('click')
    await flushPromises()
    const panel = wrapper.get('[data-stage="setup"]')
    expect(panel.find('.user-avatar--owner').exists()).toBe(true)
    expect(panel.text()).toContain('Владелец')
    expect(panel.text()).not.toContain('Кассир')
    expect(panel.text()).not.toContain('Забыли PIN?')
  })
})
