// Stored sales as shown: UTC times in local time, change from what was handed over, and the receipt
// printer's stored settings turned into the print call.
import { describe, expect, it } from 'vitest'
import type { SaleDetail } from '../api/types'
import { escposCall, readPaperWidth, readUtc, saleChange, saleDateTimeText, saleTimeText } from './saleView'
import { inZone } from './zones.fixture'

function detail(total: string, payments: [string, string][]): SaleDetail {
  return {
    sale: { id: 'S', shiftId: 'H', total, createdAt: '2026-03-01T10:00:00Z', hasReturn: false, status: 'completed' },
    lines: [],
    payments: payments.map(([amount, amountTendered], i) => ({
      id: `P${i}`,
      saleId: 'S',
      paymentMethodId: 'm',
      paymentMethodName: 'Наличные',
      amount,
      amountTendered,
    })),
  }
}

describe('times', () => {
  const cases: [string, string, string, string][] = [
    ['UTC with T and Z', '2026-03-01T04:05:00Z', '09:05', '01.03.2026, 09:05'],
    ['a space instead of T, read as UTC', '2025-01-31 10:00:00', '15:00', '31.01.2025, 15:00'],
    ['no zone, read as UTC', '2025-01-31T22:30:00', '03:30', '01.02.2025, 03:30'],
    ['no date at all', 'вчера', 'вчера', 'вчера'],
  ]
  for (const [name, text, time, dateTime] of cases) {
    it(name, () => {
      expect(inZone('Asia/Almaty', () => saleTimeText(text, 'ru'))).toBe(time)
      expect(inZone('Asia/Almaty', () => saleDateTimeText(text, 'ru'))).toBe(dateTime)
    })
  }
  it('reads the same instant whichever form it comes in', () => {
    expect(readUtc('2025-01-31 10:00:00')?.getTime()).toBe(Date.UTC(2025, 0, 31, 10))
    expect(readUtc('2025-01-31T10:00:00Z')?.getTime()).toBe(Date.UTC(2025, 0, 31, 10))
    expect(readUtc('junk')).toBeNull()
  })
})

describe('saleChange', () => {
  const cases: [string, string, [string, string][], string][] = [
    ['change from the tendered cash', '3700', [['3700', '5000']], '1300.00'],
    ['card and cash', '1000', [['400', '400'], ['600', '1000']], '400.00'],
    ['an empty tendered amount counts its amount', '1000', [['1000', '']], '0.00'],
    ['never below zero', '1000', [['500', '500']], '0.00'],
  ]
  for (const [name, total, payments, want] of cases) it(name, () => expect(saleChange(detail(total, payments))).toBe(want))
})

describe('receipt printer', () => {
  const cases: [string, string | null, number | null][] = [
    ['nothing stored means 80 mm', null, 80],
    ['"58"', '58', 58],
    ['"80"', '80', 80],
    ['junk', 'wide', null],
    ['empty', '', null],
  ]
  for (const [name, stored, want] of cases) it(`paper width: ${name}`, () => expect(readPaperWidth(stored)).toBe(want))

  it('sends nothing without a port or a detail, and the detail unchanged otherwise', () => {
    const d = detail('10', [['10', '10']])
    expect(escposCall('', d, '58')).toBeNull()
    expect(escposCall(null, d, '58')).toBeNull()
    expect(escposCall('POS-58', null, '58')).toBeNull()
    expect(escposCall('POS-58', d, '58')).toEqual({ port: 'POS-58', detail: d, paperWidth: 58 })
    expect(escposCall('POS-58', d, null)?.paperWidth).toBe(80)
  })
})
