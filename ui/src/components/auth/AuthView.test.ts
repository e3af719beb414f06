// @vitest-environment happy-dom
// What the login screen's module cannot show by itself: the view's layer takes the document's keys only
// while it is mounted, takes a scan for no PIN, draws names as text, and dresses the set-up stage as the owner's
// whatever the role.
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createMemoryHistory, createRouter } from 'vue-router'
import type { User } from '../../api/types'
import { openLevels } from '../../composables/useInputLayer'
import { createCatalogI18n } from '../../i18n'
import AuthView from '../../views/AuthView.vue'

const cashier: User = {
  id: 'U2',
  name: '<img src=x onerror="window.__hit = 1">Айгуль',
  role: 'cashier',
  created_at: '2026-01-02T00:00:00Z',
  needs_pin_setup: false,
}

const called: string[] = []

function installBridge(users: User[]) {
  called.length = 0
  window.varno = {
    invoke: async (name: string) => {
      called.push(name)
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

// Keys sent one straight after another come at a scanner's pace.
const press = (key: string) => document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }))

beforeEach(() => {
  document.body.innerHTML = ''
})
afterEach(() => {
  delete window.varno
  vi.restoreAllMocks()
})

describe('AuthView', () => {
  it('types from the document keys while mounted, and its layer leaves the input stack once unmounted', async () => {
    const wrapper = await mountScreen([cashier])
    await wrapper.get('[data-user-id="U2"]').trigger('click')
    await flushPromises()
    press('4')
    press('2')
    await flushPromises()
    expect(wrapper.findAll('.pin-box--filled')).toHaveLength(2)
    expect(openLevels()).toEqual([0])
    wrapper.unmount()
    expect(openLevels()).toEqual([])
  })

  it('takes a scan on the PIN stage for no PIN: the digits go, its Enter logs nobody in, and it says why', async () => {
    const wrapper = await mountScreen([cashier])
    await wrapper.get('[data-user-id="U2"]').trigger('click')
    await flushPromises()
    press('1')
    await new Promise((resolve) => setTimeout(resolve, 250))
    for (const key of [...'4870001', 'Enter']) press(key)
    await flushPromises()
    expect(wrapper.findAll('.pin-box--filled')).toHaveLength(1)
    expect(called).not.toContain('authenticate')
    expect(wrapper.find('[data-scan-refusal]').text()).toBe('Сначала войдите: сканер работает после входа')
    wrapper.unmount()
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
