import { describe, expect, it } from 'vitest'
import { menuFor, readPrinterChoice, testSaleDetail, writePrinterChoice } from './settingsTabs'

function memoryStore(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial))
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
  }
}

describe('the settings menu', () => {
  it('shows the owner all eleven entries in order and anyone else the first five', () => {
    expect(menuFor(true).map((e) => e.key)).toEqual([
      'units', 'categories', 'suppliers', 'payment_methods', 'language', 'store', 'pos', 'users', 'permissions', 'printer', 'backup',
    ])
    expect(menuFor(false).map((e) => e.key)).toEqual(['units', 'categories', 'suppliers', 'payment_methods', 'language'])
  })
})

describe('the printer choice in local storage', () => {
  // [case, stored, port, width]
  const cases: [string, Record<string, string>, string, number | null][] = [
    ['nothing stored', {}, '', 80],
    ['both stored', { printer_port: 'Kassa', printer_paper_width: '58' }, 'Kassa', 58],
    ['a width that is no number', { printer_paper_width: 'wide' }, '', null],
  ]
  it.each(cases)('reads: %s', (_name, stored, port, width) => {
    expect(readPrinterChoice(memoryStore(stored))).toEqual({ port, width })
  })

  it('writes the port as chosen and the width as its text', () => {
    const store = memoryStore()
    writePrinterChoice('Kassa 1', 58, store)
    expect(Object.fromEntries(store.data)).toEqual({ printer_port: 'Kassa 1', printer_paper_width: '58' })
    expect(readPrinterChoice(store)).toEqual({ port: 'Kassa 1', width: 58 })
  })
})

describe('the test receipt', () => {
  it('is one zero line dated by the clock it is given', () => {
    const detail = testSaleDetail(new Date(Date.UTC(2026, 2, 1, 10, 15, 30)))
    expect(detail.sale).toEqual({ id: 'test', shiftId: 'test', total: '0.00', createdAt: '2026-03-01T10:15:30.000Z', hasReturn: false, status: 'completed' })
    expect(detail.lines).toHaveLength(1)
    expect(detail.lines[0]).toMatchObject({ productName: 'TEST', unitName: 'шт', quantity: '1.00', lineTotal: '0.00', productBarcode: null })
    expect(detail.payments).toEqual([])
  })
})
