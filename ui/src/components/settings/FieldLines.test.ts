// @vitest-environment happy-dom
// What the settings screen says in the window's language: a PIN the rule refuses says why under its field,
// a success line follows a language switch made while it shows, and <html lang> names the language.
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, describe, expect, it } from 'vitest'
import { catalogs, createCatalogI18n, markDocumentLanguage } from '../../i18n'
import BackupTab from './BackupTab.vue'
import PinField from './PinField.vue'

afterEach(() => {
  delete (window as { varno?: unknown }).varno
})

describe('the PIN field', () => {
  it.each([
    ['seven digits', '1234567', true],
    ['letters', '12ab', true],
    ['blanks only', '   ', true],
    ['six digits', '123456', false],
    ['one digit', '7', false],
    ['nothing typed yet', '', false],
  ])('%s: the rule shown %s', async (_name, typed, shown) => {
    const i18n = createCatalogI18n('ru')
    const field = mount(PinField, { props: { label: 'PIN', test: 'pin', modelValue: typed }, global: { plugins: [i18n] } })
    const rule = field.find('[data-test=pin-rule]')
    expect(rule.exists()).toBe(shown)
    if (shown) {
      expect(rule.text()).toBe(catalogs.ru.users.pin_rule)
      expect(field.get('input').attributes('aria-describedby')).toBe('pin-rule')
    }
  })
})

describe('a success line', () => {
  it('follows a language switch made while it shows', async () => {
    window.varno = {
      invoke: async (name: string) =>
        name === 'create_backup' || name === 'get_last_backup_info' ? { last_backup_date: '2026-12-16', last_backup_path: '/tmp/b.db' } : null,
      framework: async () => null,
      onCloseRequested: async () => async () => {},
      onNotice: () => () => {},
    }
    setActivePinia(createPinia())
    const i18n = createCatalogI18n('ru')
    const tab = mount(BackupTab, { global: { plugins: [i18n] } })
    await flushPromises()
    await tab.get('[data-test=backup-create]').trigger('click')
    await flushPromises()
    expect(tab.get('[data-test=backup-done]').text()).toBe(catalogs.ru.backup.done)
    i18n.global.locale.value = 'kk'
    await flushPromises()
    expect(tab.get('[data-test=backup-done]').text()).toBe(catalogs.kk.backup.done)
    tab.unmount()
  })
})

describe('the document language', () => {
  it.each([
    ['ru', 'ru'],
    ['kk', 'kk'],
    ['en', 'en'],
    ['an unknown code shows Russian texts', 'ru'],
  ])('%s', (code, lang) => {
    const root = { lang: 'en' }
    markDocumentLanguage(code === 'an unknown code shows Russian texts' ? 'de' : code, root)
    expect(root.lang).toBe(lang)
  })
})
