// @vitest-environment happy-dom
// The period fields show and read the interface language's date order, whatever the engine's locale.
import { flushPromises, mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import { ref } from 'vue'
import { createCatalogI18n } from '../../i18n'
import PeriodDateField from './PeriodDateField.vue'

describe('a period field', () => {
  function mountField(locale: string, value: string) {
    const i18n = createCatalogI18n(locale)
    const model = ref(value)
    const field = mount(PeriodDateField, {
      props: { modelValue: model.value, 'onUpdate:modelValue': (v: string) => (model.value = v) },
      global: { plugins: [i18n] },
    })
    return { field, model, i18n }
  }

  it.each([
    ['ru', '2026-01-12', '12.01.2026', '16.12.2025', '2025-12-16'],
    ['kk', '2026-01-12', '12.01.2026', '16.12.2025', '2025-12-16'],
    ['en', '2026-01-12', '01/12/2026', '12/16/2025', '2025-12-16'],
  ])('%s shows %s as %s, and typing %s gives %s', async (locale, value, shown, typed, date) => {
    const { field, model } = mountField(locale, value)
    const input = field.get('input')
    expect((input.element as HTMLInputElement).value).toBe(shown)
    await input.setValue(typed)
    expect(model.value).toBe(date)
    expect(input.attributes('aria-invalid')).toBe('false')
  })

  it('marks a text that names no date and hands it on as typed, so the report refuses it', async () => {
    const { field, model } = mountField('ru', '2026-01-12')
    await field.get('input').setValue('31.02.2026')
    expect(model.value).toBe('31.02.2026')
    expect(field.get('input').attributes('aria-invalid')).toBe('true')
  })

  it.each([
    ['2026-03-01', '01.03.2026', '03/01/2026'],
    // Day and month equal: the Russian text names the same date in English order too.
    ['2027-01-01', '01.01.2027', '01/01/2027'],
  ])('shows a preset’s date %s and a language switch in the new order', async (preset, ru, en) => {
    const { field, i18n } = mountField('ru', '2026-01-12')
    await field.setProps({ modelValue: preset })
    expect((field.get('input').element as HTMLInputElement).value).toBe(ru)
    i18n.global.locale.value = 'en'
    await flushPromises()
    expect((field.get('input').element as HTMLInputElement).value).toBe(en)
  })

  it('asks for the period on Enter, with a typed date shown in the one form', async () => {
    const { field, model } = mountField('ru', '2026-01-12')
    const input = field.get('input')
    await input.setValue('1.3.26')
    await input.trigger('keydown', { key: 'Enter' })
    expect(field.emitted('submit')).toHaveLength(1)
    expect(model.value).toBe('2026-03-01')
    expect((input.element as HTMLInputElement).value).toBe('01.03.2026')
  })
})
