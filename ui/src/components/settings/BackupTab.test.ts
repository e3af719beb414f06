// @vitest-environment happy-dom
// The backup tab during a restore: once the shell says the chosen file is being checked, the tab says so and
// holds its buttons, also when the owner has left the tab and comes back; a refusal shows its text.
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, type Pinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { catalogs, createCatalogI18n } from '../../i18n'
import BackupTab from './BackupTab.vue'

let notices: Map<string, Set<() => void>>
let answer: { reject: (e: unknown) => void } | null
// The page's one store of the restore, which outlives a tab.
let pinia: Pinia

beforeEach(() => {
  pinia = createPinia()
  notices = new Map()
  answer = null
  window.varno = {
    invoke: async (name: string) => {
      if (name === 'restore_from_backup') return new Promise((_resolve, reject) => (answer = { reject }))
      return { last_backup_date: null, last_backup_path: null }
    },
    framework: async () => null,
    onCloseRequested: async () => async () => {},
    onNotice: (name: string, handler: () => void) => {
      const set = notices.get(name) ?? new Set()
      notices.set(name, set.add(handler))
      return () => set.delete(handler)
    },
  }
})
afterEach(() => {
  delete (window as { varno?: unknown }).varno
})

const notice = (name: string) => [...(notices.get(name) ?? [])].forEach((h) => h())

function mountTab(locale = 'ru') {
  return mount(BackupTab, { global: { plugins: [pinia, createCatalogI18n(locale)] } })
}

const disabled = (tab: ReturnType<typeof mountTab>, test: string) =>
  tab.get(`[data-test=${test}]`).attributes('disabled') !== undefined

describe('a restore being checked', () => {
  it('is said in the tab, which holds its buttons, until the refusal comes', async () => {
    let tab = mountTab()
    await flushPromises()
    await tab.get('[data-test=backup-restore]').trigger('click')
    await tab.get('[data-test=restore-confirm]').trigger('click')
    await flushPromises()
    // The dialog is open: nothing is being checked yet.
    expect(tab.find('[data-test=restore-checking]').exists()).toBe(false)
    notice('restore.checking')
    await flushPromises()
    expect(tab.get('[data-test=restore-checking]').text()).toBe(catalogs.ru.backup.restore_checking)
    for (const button of ['backup-create', 'backup-restore', 'restore-confirm', 'restore-cancel'])
      expect(disabled(tab, button), button).toBe(true)

    // Another tab and back (the settings screen builds a tab afresh each time), in another language.
    tab.unmount()
    tab = mountTab('kk')
    await flushPromises()
    expect(tab.get('[data-test=restore-checking]').text()).toBe(catalogs.kk.backup.restore_checking)
    expect(disabled(tab, 'backup-create')).toBe(true)

    answer!.reject({ type: 'Validation', message: 'backup.invalid_database' })
    await flushPromises()
    expect(tab.find('[data-test=restore-checking]').exists()).toBe(false)
    expect(tab.find('[data-test=restore-warning]').exists()).toBe(false)
    // The wrapper gives its texts in the program's language, Russian in this test.
    expect(tab.get('[data-test=backup-error]').text()).toBe(catalogs.ru.backup.invalid_database)
    expect(disabled(tab, 'backup-create')).toBe(false)
    tab.unmount()
  })

  it('is not said for a closed dialog, which shows nothing', async () => {
    const tab = mountTab('en')
    await flushPromises()
    await tab.get('[data-test=backup-restore]').trigger('click')
    await tab.get('[data-test=restore-confirm]').trigger('click')
    await flushPromises()
    answer!.reject({ type: 'Validation', message: 'cancelled' })
    await flushPromises()
    expect(tab.find('[data-test=restore-checking]').exists()).toBe(false)
    expect(tab.find('[data-test=backup-error]').exists()).toBe(false)
    expect(tab.find('[data-test=restore-warning]').exists()).toBe(false)
    tab.unmount()
  })
})
