import { describe, expect, it } from 'vitest'
import type { ProductSalesRow, StockReportRow, StockStatus } from '../api/types'
import { amountBound, historyCount, productsCapped, shownStockRows, stockSummary, topProducts } from './reportLists'

function stockRow(n: number, quantity: string, stockValue: string, status: StockStatus): StockReportRow {
  return {
    productId: `p${n}`,
    productName: `Product ${n}`,
    barcode: null,
    unitName: 'шт',
    quantity,
    avgCost: '1',
    minStock: '5',
    stockValue,
    status,
  }
}

describe('stock report figures', () => {
  it('values only stock above zero and counts over every row', () => {
    const rows = [
      stockRow(1, '10', '1000.10', 'in_stock'),
      stockRow(2, '2.5', '0.25', 'low_stock'),
      stockRow(3, '0', '999', 'out_of_stock'),
      stockRow(4, '-3', '-30', 'out_of_stock'),
      stockRow(5, '0.001', '0.004', 'low_stock'),
    ]
    expect(stockSummary(rows)).toEqual({ valueInStock: '1000.35', lowCount: 2, outCount: 2 })
    expect(stockSummary([])).toEqual({ valueInStock: '0.00', lowCount: 0, outCount: 0 })
  })

  it('shows 500 rows of 700 while the cards count all 700', () => {
    const statuses: StockStatus[] = ['in_stock', 'low_stock', 'out_of_stock', 'in_stock']
    const rows = Array.from({ length: 700 }, (_, i) =>
      stockRow(i, statuses[i % 4] === 'out_of_stock' ? '0' : '1', '1.00', statuses[i % 4]),
    )
    const summary = stockSummary(rows)
    expect(summary).toEqual({ valueInStock: '525.00', lowCount: 175, outCount: 175 })
    const all = shownStockRows(rows, 'all')
    expect(all).toHaveLength(500)
    expect(all[499].productId).toBe('p499')
    expect(shownStockRows(rows, 'in_stock')).toHaveLength(350)
    const out = shownStockRows(rows, 'out_of_stock')
    expect(out).toHaveLength(175)
    expect(out.every((row) => row.status === 'out_of_stock')).toBe(true)
  })
})

describe('revenue products', () => {
  const product = (id: string, totalRevenue: string): ProductSalesRow => ({
    productId: id,
    productName: id,
    barcode: null,
    unitName: 'шт',
    totalQty: '1',
    totalRevenue,
  })

  it('sorts by revenue by value, highest first, keeping equal revenues in the order received', () => {
    const rows = [product('a', '99.5'), product('b', '150'), product('c', '-20'), product('d', '150.00'), product('e', '1000')]
    expect(topProducts(rows).map((row) => row.productId)).toEqual(['e', 'b', 'd', 'a', 'c'])
    // Many decimals beside a whole number written with an exponent, and equal values of other scales.
    const scales = [product('a', '999.999'), product('b', '1e3'), product('c', '1000.0001'), product('d', '999.9990')]
    expect(topProducts(scales).map((row) => row.productId)).toEqual(['c', 'b', 'a', 'd'])
  })

  it('keeps the first 500', () => {
    const rows = Array.from({ length: 600 }, (_, i) => product(`p${i}`, String(i)))
    const top = topProducts(rows)
    expect(top).toHaveLength(500)
    expect(top[0].productId).toBe('p599')
    expect(top[499].productId).toBe('p100')
  })
})

describe('sales history filters', () => {
  it.each([
    ['an empty field', '', null],
    ['a field never touched', null, null],
    ['zero', 0, null],
    ['zero typed with decimals', '0.00', null],
    ['a whole number', 1000, '1000'],
    ['a decimal number', 99.9, '99.9'],
    ['a number beyond exponent notation', 1e21, '1000000000000000000000'],
    ['a text that is not a number goes for the command to refuse', 'abc', 'abc'],
    ['a comma as the decimal separator', '520,50', '520.5'],
    ['a point as the decimal separator', '520.50', '520.5'],
    ['thousands set apart by a space', '1 000,5', '1000.5'],
    ['blanks around a typed bound', ' 75 ', '75'],
    ['zero typed with a comma', '0,00', null],
    ['two commas are no number', '1,2,3', '1,2,3'],
  ])('amount bound: %s', (_, field, sent) => {
    expect(amountBound(field)).toBe(sent)
  })

  it.each([
    [0, '0'],
    [499, '499'],
    [500, '500+'],
  ])('counts %d rows as %s', (rows, text) => {
    expect(historyCount(rows)).toBe(text)
  })
})

describe('the products list at its cap', () => {
  it.each([
    [0, false],
    [499, false],
    [500, true],
  ])('%d rows: capped %s', (rows, capped) => {
    expect(productsCapped(rows)).toBe(capped)
  })
})
