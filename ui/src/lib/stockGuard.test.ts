// The stock guard's decisions as tables: one more unit, a new quantity, and the conflicts of a cart.
import { describe, expect, it } from 'vitest'
import type { StockLevel } from '../api/types'
import {
  availableStock,
  buildStockMap,
  checkAddAllowed,
  checkQuantityAllowed,
  findStockConflicts,
  outOfStockIds,
  planRestore,
  shownStock,
} from './stockGuard'

const level = (product_id: string, current_stock: string): StockLevel => ({
  product_id,
  product_name: product_id,
  barcode: null,
  unit_name: 'шт',
  current_stock,
  avg_cost: '0',
})

describe('stock map', () => {
  it('reads decimal texts, keeps the first record of a product and gives null for junk and absence', () => {
    const map = buildStockMap([level('A', '3.000'), level('B', 'n/a'), level('A', '9'), level('C', '-2'), level('D', '0.5')])
    expect(availableStock(map, 'A')).toBe('3')
    expect(availableStock(map, 'B')).toBeNull()
    expect(availableStock(map, 'C')).toBe('-2')
    expect(availableStock(map, 'Z')).toBeNull()
    expect([...outOfStockIds(map)]).toEqual(['C'])
    expect(outOfStockIds(buildStockMap([level('E', '0')])).has('E')).toBe(true)
    expect(outOfStockIds(map).has('D')).toBe(false)
  })
})

describe('shownStock and the guard before the stock list answers', () => {
  const answered = buildStockMap([level('A', '4250.000'), level('B', '0.5'), level('C', '0'), level('D', 'junk'), level('E', '1')])
  const cases: [string, ReturnType<typeof buildStockMap> | null, string, string][] = [
    ['no answer yet: loading, not a figure', null, 'A', 'pending'],
    ['no answer yet for a product that will have none', null, 'C', 'pending'],
    ['a figure in the thousands', answered, 'A', 'amount:4250'],
    ['exactly one unit', answered, 'E', 'amount:1'],
    ['half a unit shows the none badge', answered, 'B', 'empty'],
    ['zero shows the none badge', answered, 'C', 'empty'],
    ['an unreadable figure is not made up', answered, 'D', 'unknown'],
    ['a product the list does not name is not made up', answered, 'Z', 'unknown'],
  ]
  for (const [name, map, id, want] of cases) {
    it(name, () => {
      const shown = shownStock(map, id)
      expect(shown.amount === null ? shown.kind : `${shown.kind}:${shown.amount}`).toBe(want)
    })
  }

  it('limits nothing until the list answers, so the back end decides at sale time', () => {
    expect(availableStock(null, 'A')).toBeNull()
    expect(checkAddAllowed(availableStock(null, 'A'), '9999')).toEqual({ blocked: false, reason: null })
    expect(checkQuantityAllowed(availableStock(null, 'A'), '9999').blocked).toBe(false)
    expect(outOfStockIds(null).size).toBe(0)
  })
})

describe('checkAddAllowed', () => {
  const cases: [string, string | null, string, boolean, string | null][] = [
    ['no limit when the stock is unknown', null, '7', false, null],
    ['nothing in stock', '0', '0', true, 'out_of_stock'],
    ['negative stock', '-1', '0', true, 'out_of_stock'],
    ['the cart already holds all of it', '3', '3', true, 'insufficient_stock'],
    ['one unit still free', '3', '2', false, null],
    ['half a unit in stock cannot take one', '0.5', '0', true, 'insufficient_stock'],
    ['fractions compared exactly', '1.3', '0.3', false, null],
    ['fractions over by a little', '1.3', '0.31', true, 'insufficient_stock'],
  ]
  for (const [name, available, inCart, blocked, reason] of cases) {
    it(name, () => expect(checkAddAllowed(available, inCart)).toEqual({ blocked, reason }))
  }
})

describe('checkQuantityAllowed', () => {
  const cases: [string, string | null, string, boolean][] = [
    ['above the stock', '2', '3', true],
    ['equal to the stock', '2', '2', false],
    ['no limit when unknown', null, '100', false],
    ['zero is never refused', '0', '0', false],
    ['a negative quantity is never refused', '-5', '-1', false],
    ['2.57 against 2.5', '2.5', '2.57', true],
  ]
  for (const [name, available, quantity, blocked] of cases) {
    it(name, () => expect(checkQuantityAllowed(available, quantity).blocked).toBe(blocked))
  }
})

describe('findStockConflicts', () => {
  it('sums the lines of a product and reports it once, in the order first seen', () => {
    const conflicts = findStockConflicts(
      [level('A', '3'), level('B', '0'), level('C', '5'), level('D', 'junk')],
      [
        { productId: 'C', name: 'C1', quantity: '5' },
        { productId: 'A', name: 'first', quantity: '2' },
        { productId: 'B', name: 'B', quantity: '1' },
        { productId: 'A', name: 'second', quantity: '2' },
        { productId: 'Z', name: 'unlisted', quantity: '99' },
        { productId: 'D', name: 'unreadable', quantity: '99' },
      ],
    )
    expect(conflicts).toEqual([
      { productId: 'A', name: 'first', available: '3', requested: '4' },
      { productId: 'B', name: 'B', available: '0', requested: '1' },
    ])
  })

  it('answers an empty list when the stock covers every line', () => {
    expect(findStockConflicts([level('A', '0.3')], [{ productId: 'A', name: 'A', quantity: '0.1' }, { productId: 'A', name: 'A', quantity: '0.2' }])).toEqual([])
  })
})

describe('planRestore', () => {
  const line = (productId: string, quantity: string) => ({ productId, name: productId, quantity })
  const levels = [level('A', '2'), level('B', '10')]
  const cases: [string, ReturnType<typeof line>[], boolean, string][] = [
    ['a cart that is gone leaves the current one', [], true, 'unreadable'],
    ['a quantity that is no number leaves the current one', [line('B', '1'), line('A', 'x')], false, 'unreadable'],
    ['a zero quantity leaves the current one', [line('B', '0')], false, 'unreadable'],
    ['5 of a product with 2 in stock is refused', [line('B', '1'), line('A', '5')], true, 'conflict:A:2:5'],
    ['the same with blocking off is restored', [line('A', '5')], false, 'restore'],
    ['covered lines are restored', [line('A', '2'), line('B', '0.5')], true, 'restore'],
  ]
  for (const [name, lines, blocking, want] of cases) {
    it(name, () => {
      const plan = planRestore(lines, blocking, levels)
      const shown = plan.kind === 'conflict' ? `conflict:${plan.conflict.productId}:${plan.conflict.available}:${plan.conflict.requested}` : plan.kind
      expect(shown).toBe(want)
    })
  }
})
