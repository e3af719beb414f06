// The lists of the reports screen as it shows them: the revenue tab's products in revenue order, the stock
// report's figures and its filtered rows, and the sales history's amount bounds and count. Lists are cut
// to 500 rows for the screen; figures over a list are always taken over all of its rows.
import type { ProductSalesRow, StockReportRow, StockStatus } from '../api/types'
import {
  compareDecimal,
  compareDecimalValues,
  normalizeDecimal,
  parseDecimal,
  sumMoney,
  type DecimalInput,
  type DecimalValue,
} from './money'
import { readTypedDecimal } from './quantity'

export const SHOWN_ROWS = 500
// The sales history answers at most this many sales.
export const HISTORY_CAP = 500
// The products report answers at most this many products, the best sellers.
export const PRODUCTS_CAP = 500

function compareOrEqual(a: DecimalInput, b: DecimalInput): number {
  try {
    return compareDecimal(a, b)
  } catch {
    return 0
  }
}

// Highest revenue first; equal revenues keep the order they came in (the sort is stable). Each revenue
// is read once; one that does not read as a number is equal to every other.
export function topProducts(products: readonly ProductSalesRow[]): ProductSalesRow[] {
  const keyed = products.map((row) => ({ row, revenue: decimalOrNull(row.totalRevenue) }))
  const revenues = keyed.map(({ revenue }) => revenue)
  if (revenues.every((revenue) => revenue !== null)) {
    // Every revenue brought to one scale once, so the sort compares plain integers rather than aligning
    // two decimals at every comparison.
    const values = revenues as DecimalValue[]
    const scale = Math.max(0, ...values.map((value) => value.scale))
    const scaled = keyed.map(({ row }, i) => ({ row, units: values[i].coefficient * 10n ** BigInt(scale - values[i].scale) }))
    scaled.sort((a, b) => (a.units < b.units ? 1 : a.units > b.units ? -1 : 0))
    return scaled.slice(0, SHOWN_ROWS).map(({ row }) => row)
  }
  keyed.sort((a, b) => (a.revenue && b.revenue ? compareDecimalValues(b.revenue, a.revenue) : 0))
  return keyed.slice(0, SHOWN_ROWS).map(({ row }) => row)
}

function decimalOrNull(value: string): DecimalValue | null {
  try {
    return parseDecimal(value)
  } catch {
    return null
  }
}

export type StockFilter = 'all' | StockStatus

export const STOCK_FILTERS: readonly StockFilter[] = ['all', 'in_stock', 'low_stock', 'out_of_stock']

export interface StockSummary {
  // Only stock above zero has a value: an emptied or oversold product adds nothing.
  valueInStock: string
  lowCount: number
  outCount: number
}

export function stockSummary(rows: readonly StockReportRow[]): StockSummary {
  const held = rows.filter((row) => compareOrEqual(row.quantity, '0') > 0)
  return {
    valueInStock: sumMoney(held.map((row) => row.stockValue)),
    lowCount: rows.filter((row) => row.status === 'low_stock').length,
    outCount: rows.filter((row) => row.status === 'out_of_stock').length,
  }
}

export function shownStockRows(rows: readonly StockReportRow[], filter: StockFilter): StockReportRow[] {
  const kept = filter === 'all' ? rows : rows.filter((row) => row.status === filter)
  return kept.slice(0, SHOWN_ROWS)
}

// What a number field of the history's filter holds: a number, or "" while empty or unreadable.
export type AmountField = number | string | null

// The bound to send: the entered number as decimal text, null when the field is empty or zero. A typed
// bound is read as every amount field reads it ("520,50" as "520.50", thousands set apart by spaces); a
// text that is not a number goes as it is, for the command to refuse.
export function amountBound(field: AmountField): string | null {
  if (field === null) return null
  const read = readTypedDecimal(typeof field === 'number' ? normalizeNumber(field) : field)
  if (read.kind === 'empty') return null
  if (read.kind === 'unreadable') return String(field).trim()
  return read.value === '0' ? null : read.value
}

// A number as plain decimal digits (1e21 as its 22 digits), or its own text where it has none.
function normalizeNumber(value: number): string {
  try {
    return normalizeDecimal(String(value))
  } catch {
    return String(value)
  }
}

// Whether the products list stands at its cap, so that it may leave out products that sold less.
export function productsCapped(rows: number): boolean {
  return rows >= PRODUCTS_CAP
}

// The count card: at the cap the history may hold more sales than it shows.
export function historyCount(rows: number): string {
  return rows >= HISTORY_CAP ? `${HISTORY_CAP}+` : String(rows)
}
