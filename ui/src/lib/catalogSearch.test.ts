// Matching, ordering and resolving products as the sales screen does on every keystroke.
import { describe, expect, it } from 'vitest'
import type { Product } from '../api/types'
import {
  ALL_CATEGORIES,
  categoryChips,
  findByBarcode,
  isBarcodePrefix,
  matchProducts,
  prepareCatalog,
  resolveProduct,
  visibleWindow,
} from './catalogSearch'

function product(id: string, name: string, extra: Partial<Product> = {}): Product {
  return {
    id,
    name,
    barcode: null,
    unit_id: 'u',
    unit_name: 'шт',
    category_id: null,
    category_name: null,
    avg_cost: '0',
    price: '100',
    min_stock: '0',
    age_restricted: false,
    is_active: true,
    created_at: '2026-01-01T00:00:00Z',
    sales_count: 0,
    ...extra,
  }
}

const catalog = [
  product('milk', 'Молоко 1л', { barcode: '4870001', category_id: 'c1', category_name: 'Молочное', sales_count: 5 }),
  product('kefir', 'Кефир', { barcode: '4870002', category_id: 'c1', category_name: 'Молочное', sales_count: 9 }),
  product('bread', 'Хлеб', { barcode: 'ABC-12', category_id: 'c2', category_name: 'Выпечка', sales_count: 5 }),
  product('apple', 'Яблоко', { category_id: 'c3', category_name: 'Фрукты' }),
  product('ayran', 'Айран', { barcode: '4870003', category_id: 'c1', category_name: 'Молочное', sales_count: 1 }),
  product('old', 'Молоко старое', { barcode: '4870009', is_active: false, sales_count: 100 }),
  product('short', 'Жвачка', { barcode: '12', sales_count: 2 }),
  product('long', 'Шоколад', { barcode: '1234567890128', sales_count: 2 }),
]
const prepared = prepareCatalog(catalog, 'ru')
const ids = (list: Product[]) => list.map((p) => p.id)

describe('matchProducts', () => {
  const cases: { name: string; search: string; category: string; out: string[]; want: string[] }[] = [
    {
      name: 'active products by sales count, ties in received order',
      search: '',
      category: ALL_CATEGORIES,
      out: [],
      want: ['kefir', 'milk', 'bread', 'short', 'long', 'ayran', 'apple'],
    },
    {
      name: 'out of stock after the rest, by name with the collator',
      search: '',
      category: ALL_CATEGORIES,
      out: ['kefir', 'apple', 'ayran'],
      want: ['milk', 'bread', 'short', 'long', 'ayran', 'kefir', 'apple'],
    },
    { name: 'name match ignores case', search: '  МОЛОКО ', category: ALL_CATEGORIES, out: [], want: ['milk'] },
    { name: 'barcode substring matches', search: '48700', category: ALL_CATEGORIES, out: [], want: ['kefir', 'milk', 'ayran'] },
    { name: 'barcode match ignores case', search: 'abc', category: ALL_CATEGORIES, out: [], want: ['bread'] },
    { name: 'category chip filters', search: '', category: 'c1', out: ['milk'], want: ['kefir', 'ayran', 'milk'] },
    { name: 'category and search together', search: 'ф', category: 'c1', out: [], want: ['kefir'] },
    { name: 'nothing matches', search: 'zzz', category: ALL_CATEGORIES, out: [], want: [] },
  ]
  for (const c of cases) {
    it(c.name, () => {
      expect(ids(matchProducts(prepared, { search: c.search, category: c.category, outOfStock: new Set(c.out) }))).toEqual(c.want)
    })
  }
})

describe('resolving a text to one product', () => {
  const matchesFor = (text: string) => matchProducts(prepared, { search: text, category: ALL_CATEGORIES, outOfStock: new Set() })
  const cases: [string, string, string | null][] = [
    ['an exact barcode', '4870002', 'kefir'],
    ['an exact barcode beats a name match of another product', '12', 'short'],
    ['a barcode with blanks and case', ' abc-12 ', 'bread'],
    ['the single match of a name', 'хлеб', 'bread'],
    ['an inactive namesake does not count as a second match', 'молок', 'milk'],
    ['two or more matches resolve to nothing', '4870', null],
    ['an inactive product is never found by its barcode', '4870009', null],
    ['an empty text', '   ', null],
  ]
  for (const [name, text, want] of cases) {
    it(name, () => expect(resolveProduct(prepared, text, matchesFor(text))?.id ?? null).toBe(want))
  }

  it('tells a barcode that begins a longer one', () => {
    expect(findByBarcode(prepared, '12')?.id).toBe('short')
    expect(isBarcodePrefix(prepared, '12')).toBe(true)
    expect(isBarcodePrefix(prepared, '1234567890128')).toBe(false)
    expect(isBarcodePrefix(prepared, '4870001')).toBe(false)
    expect(isBarcodePrefix(prepared, '')).toBe(false)
  })
})

describe('categoryChips', () => {
  it('lists each category of an active product once, where first seen', () => {
    const chips = categoryChips([
      ...catalog,
      product('x', 'Без названия', { category_id: 'c9', category_name: null }),
      product('y', 'Спрятан', { category_id: 'c8', category_name: 'Скрытая', is_active: false }),
    ])
    expect(chips).toEqual([
      { id: 'c1', name: 'Молочное' },
      { id: 'c2', name: 'Выпечка' },
      { id: 'c3', name: 'Фрукты' },
    ])
  })
})

describe('visibleWindow', () => {
  const cases: [string, [number, number, number, number, number], [number, number, number, number]][] = [
    ['the top of a long list', [0, 560, 56, 240, 4], [0, 14, 0, 226 * 56]],
    ['scrolled into the middle', [56 * 100 + 10, 560, 56, 240, 4], [96, 115, 96 * 56, 125 * 56]],
    ['the bottom', [56 * 230, 560, 56, 240, 4], [226, 240, 226 * 56, 0]],
    ['a scroll offset beyond a list that got shorter', [56 * 200, 560, 56, 20, 4], [16, 20, 16 * 56, 0]],
    ['a short list shows all of it', [0, 560, 56, 3, 4], [0, 3, 0, 0]],
    ['an empty list', [0, 560, 56, 0, 4], [0, 0, 0, 0]],
    ['no viewport yet still shows the overscan', [0, 0, 56, 240, 4], [0, 4, 0, 236 * 56]],
  ]
  for (const [name, args, [start, end, padTop, padBottom]] of cases) {
    it(name, () => expect(visibleWindow(...args)).toEqual({ start, end, padTop, padBottom }))
  }
})
