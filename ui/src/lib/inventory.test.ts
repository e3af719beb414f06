import { describe, expect, it } from 'vitest'
import type { Product } from '../api/types'
import {
  emptyProductForm,
  filterProducts,
  localTime,
  lowStockCount,
  productFormChanged,
  productFormOf,
  productInput,
  rowWindow,
  stockAlerts,
  stockStatus,
  withStock,
  type ProductRow,
} from './inventory'
import { inZone } from './zones.fixture'

function product(id: string, extra: Partial<Product> = {}): Product {
  return {
    id,
    name: `P ${id}`,
    barcode: null,
    unit_id: 'U',
    unit_name: 'шт',
    category_id: null,
    category_name: null,
    avg_cost: '0',
    price: '0',
    min_stock: '0',
    age_restricted: false,
    is_active: true,
    created_at: '2026-01-01T00:00:00Z',
    sales_count: 0,
    ...extra,
  }
}
const row = (id: string, stock: string, min: string, extra: Partial<Product> = {}): ProductRow => ({
  ...product(id, { min_stock: min, ...extra }),
  current_stock: stock,
})

describe('stock status and the low-stock count', () => {
  // [case, stock, minimum, status, counted low]
  const cases: [string, string, string, string, boolean][] = [
    ['3 of 5', '3', '5', 'low', true],
    ['5 of 5', '5', '5', 'low', true],
    ['5.001 of 5', '5.001', '5', 'ok', false],
    ['0 of 0', '0', '0', 'empty', false],
    ['0 of 5', '0', '5', 'empty', true],
    ['negative stock without a minimum', '-2', '0', 'empty', false],
    ['plenty', '100', '5', 'ok', false],
    ['unreadable stock', 'abc', '5', 'ok', false],
    ['unreadable minimum', '3', 'x', 'ok', false],
    ['empty minimum text', '3', '', 'ok', false],
  ]
  it.each(cases)('%s', (_name, stock, min, status, low) => {
    expect(stockStatus(stock, min)).toBe(status)
    expect(lowStockCount([row('a', stock, min)])).toBe(low ? 1 : 0)
  })

  it('alerts are the first four rows that are not ok, in list order', () => {
    const rows = [row('1', '0', '0'), row('2', '9', '5'), row('3', '1', '5'), row('4', '0', '0'), row('5', '2', '3'), row('6', '0', '1')]
    expect(stockAlerts(rows).map((r) => r.id)).toEqual(['1', '3', '4', '5'])
    expect(lowStockCount(rows)).toBe(3)
  })
})

describe('product rows', () => {
  it('take their stock from the levels, "0" where the levels do not list them', () => {
    const rows = withStock([product('a'), product('b', { is_active: false })], [
      { product_id: 'a', product_name: 'A', barcode: null, unit_name: 'шт', current_stock: '7.5', avg_cost: '1' },
    ])
    expect(rows.map((r) => [r.id, r.current_stock])).toEqual([['a', '7.5'], ['b', '0']])
  })

  const rows = [
    product('1', { name: 'Молоко 3.2%', barcode: '4870001ABC' }),
    product('2', { name: 'Хлеб белый', barcode: null }),
    product('3', { name: 'Кефир', barcode: '99' }),
  ]
  // [case, search, ids]
  const searches: [string, string, string[]][] = [
    ['empty search keeps all rows in order', '', ['1', '2', '3']],
    ['only blanks', '   ', ['1', '2', '3']],
    ['barcode in another case', 'abc', ['1']],
    ['blanks around a word, any case', '  ХЛЕБ ', ['2']],
    ['part of a barcode', '487', ['1']],
    ['no match', 'zzz', []],
    ['name and barcode do not run together', '%4870', []],
  ]
  it.each(searches)('search: %s', (_name, search, ids) => {
    expect(filterProducts(rows, search).map((r) => r.id)).toEqual(ids)
  })

  it('saves empty optionals as null and empty amounts as "0"', () => {
    expect(
      productInput({
        id: '',
        name: 'X',
        barcode: '',
        unit_id: '',
        category_id: '',
        price: '',
        min_stock: '',
        age_restricted: true,
        is_active: false,
        avg_cost: '0',
      }),
    ).toEqual({ name: 'X', barcode: null, unitId: '', categoryId: null, price: '0', minStock: '0', ageRestricted: true, isActive: false })
  })

  // [case, typed price, typed minimum stock, price sent, minimum sent]
  const amounts: [string, string, string, string, string][] = [
    ['a decimal comma goes as a point', '2500,50', '0,5', '2500.5', '0.5'],
    ['a decimal point as it is', '1500.75', '2.125', '1500.75', '2.125'],
    ['unreadable text goes as typed for the command to refuse', '12a', '1,2,3', '12a', '1,2,3'],
  ]
  it.each(amounts)('amounts: %s', (_name, price, minStock, sentPrice, sentMin) => {
    const sent = productInput({ ...emptyProductForm(), name: 'X', price, min_stock: minStock })
    expect([sent.price, sent.minStock]).toEqual([sentPrice, sentMin])
  })
})

describe('the product form holds a change', () => {
  const stored = productFormOf(product('P1', { name: 'Молоко 3,2%', barcode: '4870000000017', price: '450', min_stock: '5' }))
  const cases: [string, ReturnType<typeof emptyProductForm>, Partial<ReturnType<typeof emptyProductForm>>, boolean][] = [
    ['a new form untouched', emptyProductForm(), {}, false],
    ['a new form with blanks in the name', emptyProductForm(), { name: '  ' }, false],
    ['a new form with the price cleared', emptyProductForm(), { price: '' }, false],
    ['a new form with 0,00 typed for the price', emptyProductForm(), { price: '0,00' }, false],
    ['a new form with a name', emptyProductForm(), { name: 'Творог 5%' }, true],
    ['a new form with a unit chosen', emptyProductForm(), { unit_id: 'U' }, true],
    ['a new form with a price', emptyProductForm(), { price: '780' }, true],
    ['a new form with the age box ticked', emptyProductForm(), { age_restricted: true }, true],
    ['an edited product untouched', stored, {}, false],
    ['an edited product with its price written again', stored, { price: '450,00' }, false],
    ['an edited product renamed', stored, { name: 'Молоко 2,5%' }, true],
    ['an edited product without its barcode', stored, { barcode: '' }, true],
    ['an edited product switched off', stored, { is_active: false }, true],
    ['a price no number can be', stored, { price: 'двести' }, true],
  ]
  it.each(cases)('%s', (_name, opened, change, expected) => {
    expect(productFormChanged(opened, { ...opened, ...change })).toBe(expected)
  })
})

describe('document times are local', () => {
  // [case, stored text, zone, locale, shown]
  const cases: [string, string | null, string, string, string][] = [
    ['UTC text in Almaty', '2026-03-01T10:15:30Z', 'Asia/Almaty', 'en', '03/01/2026, 15:15'],
    ['blank for the T, read as UTC', '2026-03-01 10:15:30', 'UTC', 'en', '03/01/2026, 10:15'],
    ['across local midnight', '2026-03-01T20:30:00Z', 'Asia/Almaty', 'ru', '02.03.2026, 01:30'],
    ['unreadable text stays', 'yesterday', 'UTC', 'ru', 'yesterday'],
    ['none', null, 'UTC', 'ru', '—'],
  ]
  it.each(cases)('%s', (_name, text, zone, locale, shown) => {
    expect(inZone(zone, () => localTime(text, locale))).toBe(shown)
  })
})

describe('the rows a long table draws', () => {
  // [case, scrollTop, view height, total, start, end]
  const cases: [string, number, number, number, number, number][] = [
    ['top of 10,000', 0, 400, 10000, 0, 21],
    ['scrolled into the middle', 40000, 400, 10000, 990, 1021],
    ['near the end', 399800, 400, 10000, 9985, 10000],
    ['empty list', 0, 400, 0, 0, 0],
    ['fewer rows than fit', 0, 400, 3, 0, 3],
    // A list lower down in the view fills only the part of it under its top; one below the view draws
    // its overscan and one more row, ready for the scroll that brings it in.
    ['starting halfway down the view', -200, 400, 10000, 0, 16],
    ['starting just below the view', -400, 400, 10000, 0, 11],
    ['far below the view', -90000, 400, 10000, 0, 11],
  ]
  it.each(cases)('%s', (_name, top, height, total, start, end) => {
    const w = rowWindow(top, height, 40, total, 10)
    expect([w.start, w.end]).toEqual([start, end])
    expect(w.padTop + (w.end - w.start) * 40 + w.padBottom).toBe(total * 40)
  })
})
