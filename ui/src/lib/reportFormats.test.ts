import { describe, expect, it } from 'vitest'
import { ALMATY, useZone } from './zones.fixture'
import { displayCount } from './money'
import { createCatalogI18n } from '../i18n'
import { comparisonTrend, formatDateTime, formatMoney, formatPercent, formatQuantity, shiftSpan, shortId } from './reportFormats'

// Intl groups Russian and Kazakh digits with a no-break space.
const plain = (text: string) => text.replace(/[\u00a0\u202f]/g, ' ')

describe('report display formats', () => {
  useZone(ALMATY)

  it.each([
    ['two decimals always, ru', '1234.5', 'ru', '1 234,50 ₸'],
    ['kk groups like ru', '1234567.891', 'kk', '1 234 567,89 ₸'],
    ['en', '1234.5', 'en', '1,234.50 ₸'],
    ['zero, as before a report arrives', '0', 'ru', '0,00 ₸'],
    ['negative (returns only)', '-250.5', 'en', '-250.50 ₸'],
    ['half a cent away from zero', '0.005', 'en', '0.01 ₸'],
    ['not a number stays as it came', 'abc', 'ru', 'abc ₸'],
  ])('money: %s', (_, value, locale, shown) => {
    expect(plain(formatMoney(value, locale))).toBe(shown)
  })

  it.each([
    ['a whole number has no decimals', '3', '3'],
    ['stored with places but whole', '3.000', '3'],
    ['its own decimals, with the decimal comma of ru', '12.5', '12,5'],
    ['never rounded', '0.1234', '0,1234'],
    ['not even half a thousandth', '0.0005', '0,0005'],
    ['negative (oversold)', '-2.25', '-2,25'],
    ['exact beyond binary floating point', '1.0005', '1,0005'],
    ['a tiny negative keeps its sign and digits', '-0.0001', '-0,0001'],
    ['not a number unchanged', 'n/a', 'n/a'],
  ])('quantity: %s', (_, value, shown) => {
    expect(formatQuantity(value, 'ru')).toBe(shown)
  })

  it('writes a quantity with the separator of each language', () => {
    expect(['ru', 'kk', 'en'].map((locale) => formatQuantity('3.875', locale))).toEqual(['3,875', '3,875', '3.875'])
  })

  it.each([
    ['one decimal at most', '33.333333333333', 'ru', '33,3%'],
    ['a fall below one percent in ru', '-0.3', 'ru', '-0,3%'],
    ['the same in kk', '-0.3', 'kk', '-0,3%'],
    ['the same in en', '-0.3', 'en', '-0.3%'],
    ['whole', '100', 'en', '100%'],
    ['grouped in ru', '12345.67', 'ru', '12 345,7%'],
    ['grouped in en', '12345.67', 'en', '12,345.7%'],
    ['negative', '-200', 'kk', '-200%'],
    ['not a number', 'x', 'en', '0%'],
    ['empty', '', 'ru', '0%'],
  ])('percent: %s', (_, value, locale, shown) => {
    expect(plain(formatPercent(value, locale))).toBe(shown)
  })

  // Almaty is five hours east of UTC.
  it.each([
    ['an ISO UTC time in local time', '2026-03-14T10:05:00Z', '14.03.26, 15:05'],
    ['across local midnight', '2026-03-14T20:30:00Z', '15.03.26, 01:30'],
    ['a blank for the T, read as UTC', '2026-03-14 20:30:00', '15.03.26, 01:30'],
    ['no zone at all, still UTC', '2026-03-14T20:30:00', '15.03.26, 01:30'],
    ['an explicit offset is kept', '2026-03-14T20:30:00+05:00', '14.03.26, 20:30'],
    ['unreadable unchanged', 'yesterday', 'yesterday'],
  ])('date and time: %s', (_, value, shown) => {
    expect(formatDateTime(value)).toBe(shown)
  })

  it('writes a shift as its short id', () => {
    expect(shortId('01JQ8ZK3M4N5P6Q7R8S9tvwxyz')).toBe('#TVWXYZ')
  })

  const opened = '2026-03-14T03:00:00Z'
  // [case, language, closedAt, status, what the cell reads]
  it.each<[string, string, string | null, string, string]>([
    ['a closed shift: its closing time', 'ru', '2026-03-14T12:00:00Z', 'closed', '14.03.26, 08:00 / 14.03.26, 17:00'],
    ['an open shift in Russian', 'ru', null, 'open', '14.03.26, 08:00 / Смена открыта'],
    ['an open shift in Kazakh', 'kk', null, 'open', '14.03.26, 08:00 / Ауысым ашық'],
    ['an open shift in English', 'en', null, 'open', '14.03.26, 08:00 / Shift open'],
    ['closed without a closing time', 'en', null, 'closed', '14.03.26, 08:00 / Shift closed'],
    ['a status of no known kind, as sent', 'ru', null, 'paused', '14.03.26, 08:00 / paused'],
  ])('shift span: %s', (_name, locale, closedAt, status, cell) => {
    const { global } = createCatalogI18n(locale)
    expect(shiftSpan({ openedAt: opened, closedAt, status }, (key) => global.t(key))).toBe(cell)
  })
})

describe('figures beside the money', () => {
  it.each([
    ['a rise', '585566.48', 'rise'],
    ['a fall is no good news', '-585566.48', 'fall'],
    ['no change', '0.00', 'flat'],
    ['not a number', 'n/a', 'flat'],
  ])('comparison: %s', (_name, diff, trend) => {
    expect(comparisonTrend(diff)).toBe(trend)
  })

  it.each([
    ['ru groups like money', 10657, 'ru', '10 657'],
    ['kk', 1234567, 'kk', '1 234 567'],
    ['en', 10657, 'en', '10,657'],
    ['small', 7, 'ru', '7'],
    ['zero', 0, 'ru', '0'],
    ['not whole', 1.5, 'ru', '1.5'],
  ])('count: %s', (_name, value, locale, shown) => {
    expect(plain(displayCount(value, locale))).toBe(shown)
  })
})
