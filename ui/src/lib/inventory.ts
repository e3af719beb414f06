// The inventory screen's arithmetic on its product rows: stock status, the search filter, the low-stock
// count and alerts, the fixed-decimal display, local times of documents and the window of rows a long
// table draws. No Vue here.
import type { Product, ProductInput, StockLevel } from '../api/types'
import { formatBackendTime, localFormat } from './localTime'
import { readTypedDecimal } from './quantity'

export type StockStatus = 'empty' | 'low' | 'ok'

export interface ProductRow extends Product {
  current_stock: string
}

// Stock and minimum are compared as numbers: a status is a hint, never an amount. A text that does not
// read as a number counts as "ok" so a bad row never raises a false alarm.
function readNumber(text: string | null | undefined): number {
  if (text === null || text === undefined || text.trim() === '') return Number.NaN
  return Number(text)
}

export function stockStatus(currentStock: string, minStock: string | null | undefined): StockStatus {
  const s = readNumber(currentStock)
  const m = readNumber(minStock ?? '0')
  if (Number.isNaN(s)) return 'ok'
  if (s <= 0) return 'empty'
  if (!Number.isNaN(m) && m > 0 && s <= m) return 'low'
  return 'ok'
}

// Counted low only when a minimum is set, so an empty product without one does not count.
export function isLowStock(currentStock: string, minStock: string | null | undefined): boolean {
  const s = readNumber(currentStock)
  const m = readNumber(minStock ?? '0')
  return !Number.isNaN(s) && !Number.isNaN(m) && m > 0 && s <= m
}

export function lowStockCount(rows: readonly ProductRow[]): number {
  let count = 0
  for (const row of rows) if (isLowStock(row.current_stock, row.min_stock)) count++
  return count
}

export function stockAlerts(rows: readonly ProductRow[], limit = 4): ProductRow[] {
  const found: ProductRow[] = []
  for (const row of rows) {
    if (found.length >= limit) break
    if (stockStatus(row.current_stock, row.min_stock) !== 'ok') found.push(row)
  }
  return found
}

// Each product row with its stock from the levels; a product the levels do not list has "0".
export function withStock(products: readonly Product[], levels: readonly StockLevel[]): ProductRow[] {
  const stock = new Map<string, string>()
  for (const level of levels) stock.set(level.product_id, level.current_stock)
  return products.map((p) => ({ ...p, current_stock: stock.get(p.id) ?? '0' }))
}

// Lower-cased search texts of a row, kept per row object so a keystroke over 10,000 rows lowers nothing.
const searchKeys = new WeakMap<object, string>()

function searchKey(row: Pick<Product, 'name' | 'barcode'>): string {
  let key = searchKeys.get(row)
  if (key === undefined) {
    // A line break cannot be typed in the field, so it keeps a name and a barcode from matching across.
    key = `${row.name.toLowerCase()}\n${(row.barcode ?? '').toLowerCase()}`
    searchKeys.set(row, key)
  }
  return key
}

export function filterProducts<T extends Pick<Product, 'name' | 'barcode'>>(rows: readonly T[], search: string): T[] {
  const query = search.trim().toLowerCase()
  if (query === '') return rows.slice()
  return rows.filter((row) => searchKey(row).includes(query))
}

// A stored UTC time ("…T…Z" or with a blank for the "T", with or without the zone) in local time of
// the current language and the computer's zone; "—" when there is none.
const TIME_FORMAT = { year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' } as const

export function localTime(text: string | null | undefined, locale: string): string {
  if (!text) return '—'
  return formatBackendTime(text, localFormat(locale, TIME_FORMAT))
}

// The product dialog's values and the arguments they are saved with.
export interface ProductFormValues {
  id: string
  name: string
  barcode: string
  unit_id: string
  category_id: string
  price: string
  min_stock: string
  age_restricted: boolean
  is_active: boolean
  avg_cost: string
}

export function emptyProductForm(): ProductFormValues {
  return {
    id: '',
    name: '',
    barcode: '',
    unit_id: '',
    category_id: '',
    price: '0',
    min_stock: '0',
    age_restricted: false,
    is_active: true,
    avg_cost: '0',
  }
}

export function productFormOf(p: Product): ProductFormValues {
  return {
    id: p.id,
    name: p.name,
    barcode: p.barcode ?? '',
    unit_id: p.unit_id,
    category_id: p.category_id ?? '',
    price: p.price,
    min_stock: p.min_stock,
    age_restricted: p.age_restricted,
    is_active: p.is_active,
    avg_cost: p.avg_cost,
  }
}

// An amount field as the command takes it: "0" when empty, a typed number with a point whichever
// separator was typed, and anything else as typed, for the command to refuse.
function typedAmount(text: string): string {
  const read = readTypedDecimal(text)
  return read.kind === 'empty' ? '0' : read.kind === 'number' ? read.value : text
}

// The screen checks nothing: the commands do. Empty optionals go as null, empty amounts as "0".
export function productInput(v: ProductFormValues): ProductInput {
  return {
    name: v.name,
    barcode: v.barcode === '' ? null : v.barcode,
    unitId: v.unit_id,
    categoryId: v.category_id === '' ? null : v.category_id,
    price: typedAmount(v.price),
    minStock: typedAmount(v.min_stock),
    ageRestricted: v.age_restricted,
    isActive: v.is_active,
  }
}

// Whether the product form holds something typed since it opened: what saving would send differs from
// what it opened with. Blanks around a text and another writing of the same number ("0", "", "0,00")
// are no change anyone would miss.
export function productFormChanged(opened: ProductFormValues, now: ProductFormValues): boolean {
  const sent = (v: ProductFormValues) => {
    const input = productInput({ ...v, name: v.name.trim(), barcode: v.barcode.trim() })
    return JSON.stringify(input)
  }
  return sent(opened) !== sent(now)
}

// The window of rows a long table draws is shared by every long table of the screens.
export { rowWindow, type RowWindow } from './rowWindow'
