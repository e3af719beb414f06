import { describe, expect, it } from 'vitest'
import { formatDateField, parseDateField, periodText } from './dateInput'

describe('typed report dates', () => {
  it.each([
    ['ru: day first', '16.12.2025', 'ru', '2025-12-16'],
    ['kk: day first', '16.12.2025', 'kk', '2025-12-16'],
    ['en: month first', '12/16/2025', 'en', '2025-12-16'],
    ['ru: single digits', '1.2.2026', 'ru', '2026-02-01'],
    ['ru: a two-digit year', '01.03.26', 'ru', '2026-03-01'],
    ['ru: a slash or a dash between', '16/12/2025', 'ru', '2025-12-16'],
    ['en: dots between', '12.16.2025', 'en', '2025-12-16'],
    ['blanks around and between', ' 16 . 12 . 2025 ', 'ru', '2025-12-16'],
    ['the stored form in any language', '2025-12-16', 'kk', '2025-12-16'],
    ['an unknown language reads as Russian', '16.12.2025', 'de', '2025-12-16'],
    ['ru: the 12th month is no 16th day', '12.16.2025', 'ru', null],
    ['en: no 16th month', '16/12/2025', 'en', null],
    ['a leap day', '29.02.2028', 'ru', '2028-02-29'],
    ['no leap day', '29.02.2026', 'ru', null],
    ['a 31st the month lacks', '31.04.2026', 'ru', null],
    ['the stored form of a day that does not exist', '2026-02-30', 'en', null],
    ['day zero', '00.12.2025', 'ru', null],
    ['a three-digit year', '16.12.202', 'ru', null],
    ['two parts only', '16.12', 'ru', null],
    ['letters', '16.dec.2025', 'ru', null],
    ['empty', '', 'ru', null],
  ])('%s', (_name, text, locale, iso) => {
    expect(parseDateField(text, locale)).toBe(iso)
  })

  it.each([
    ['ru', '2026-01-12', '12.01.2026'],
    ['kk', '2026-01-12', '12.01.2026'],
    ['en', '2026-01-12', '01/12/2026'],
    ['de', '2026-01-12', '12.01.2026'],
    ['ru', 'junk', 'junk'],
  ])('shows %s %s as %s', (locale, iso, shown) => {
    expect(formatDateField(iso, locale)).toBe(shown)
    if (shown !== iso) expect(parseDateField(shown, locale)).toBe(iso)
  })

  it.each([
    ['one day', 'ru', { from: '2026-11-30', to: '2026-11-30' }, '30.11.2026'],
    ['a month', 'kk', { from: '2026-12-01', to: '2026-12-17' }, '01.12.2026 – 17.12.2026'],
    ['a month in English', 'en', { from: '2026-12-01', to: '2026-12-17' }, '12/01/2026 – 12/17/2026'],
  ])('writes the period of %s', (_name, locale, period, text) => {
    expect(periodText(period, locale)).toBe(text)
  })
})
