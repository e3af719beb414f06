// The cart store on decimal texts: merging, exact quantities, line totals from the line's own price, and
// removal by quantity.
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it } from 'vitest'
import { useCartStore, type CartLineInput } from './cart'

const line = (productId: string, quantity: string | number, pricePerUnit: string, name = `P${productId}`): CartLineInput => ({
  productId,
  name,
  quantity,
  pricePerUnit,
})

beforeEach(() => setActivePinia(createPinia()))

describe('cart additions', () => {
  const cases: { name: string; adds: CartLineInput[]; lines: [string, string, string, string][]; total: string; count: string }[] = [
    {
      name: 'the same product twice is one line of 2',
      adds: [line('A', 1, '150'), line('A', 1, '150')],
      lines: [['A', 'PA', '2', '300.00']],
      total: '300.00',
      count: '2',
    },
    {
      name: 'a merge keeps the first price and name',
      adds: [line('A', 1, '100', 'first'), line('A', 2, '90', 'second')],
      lines: [['A', 'first', '3', '300.00']],
      total: '300.00',
      count: '3',
    },
    {
      name: '0.1 and 0.2 merge to exactly 0.3',
      adds: [line('A', '0.1', '10'), line('A', '0.2', '10')],
      lines: [['A', 'PA', '0.3', '3.00']],
      total: '3.00',
      count: '0.3',
    },
    {
      name: '33.335 × 3 rounds the product, not the unit price',
      adds: [line('A', 3, '33.335')],
      lines: [['A', 'PA', '3', '100.01']],
      total: '100.01',
      count: '3',
    },
    {
      name: '33.335 × 1 and 0.005 × 1 round half away from zero',
      adds: [line('A', 1, '33.335'), line('B', 1, '0.005')],
      lines: [
        ['A', 'PA', '1', '33.34'],
        ['B', 'PB', '1', '0.01'],
      ],
      total: '33.35',
      count: '2',
    },
    {
      name: 'quantities keep their own decimals',
      adds: [line('A', '1.57', '2'), line('A', 1, '2')],
      lines: [['A', 'PA', '2.57', '5.14']],
      total: '5.14',
      count: '2.57',
    },
    {
      name: 'lines stay in the order first added',
      adds: [line('B', 1, '5'), line('A', 1, '7'), line('B', 1, '5')],
      lines: [
        ['B', 'PB', '2', '10.00'],
        ['A', 'PA', '1', '7.00'],
      ],
      total: '17.00',
      count: '3',
    },
  ]
  for (const c of cases) {
    it(c.name, () => {
      const cart = useCartStore()
      for (const add of c.adds) cart.addItem(add)
      expect(cart.items.map((l) => [l.productId, l.name, l.quantity, l.lineTotal])).toEqual(c.lines)
      expect(cart.grandTotal).toBe(c.total)
      expect(cart.itemCount).toBe(c.count)
      expect(cart.isEmpty).toBe(false)
    })
  }
})

describe('cart quantity changes', () => {
  const cases: { name: string; productId: string; quantity: string | number; lines: [string, string, string][] }[] = [
    { name: 'a new quantity recomputes the total from the price', productId: 'A', quantity: '2.5', lines: [['A', '2.5', '83.34'], ['B', '1', '10.00']] },
    { name: 'zero removes the line', productId: 'A', quantity: 0, lines: [['B', '1', '10.00']] },
    { name: 'a negative quantity removes the line', productId: 'A', quantity: '-1', lines: [['B', '1', '10.00']] },
    { name: 'a product without a line changes nothing', productId: 'Z', quantity: 5, lines: [['A', '1', '33.34'], ['B', '1', '10.00']] },
  ]
  for (const c of cases) {
    it(c.name, () => {
      const cart = useCartStore()
      cart.addItem(line('A', 1, '33.335'))
      cart.addItem(line('B', 1, '10'))
      cart.updateQuantity(c.productId, c.quantity)
      expect(cart.items.map((l) => [l.productId, l.quantity, l.lineTotal])).toEqual(c.lines)
    })
  }

  it('removing and clearing empty the cart to a zero total', () => {
    const cart = useCartStore()
    cart.addItem(line('A', 1, '5'))
    cart.addItem(line('B', 1, '5'))
    cart.removeItem('A')
    cart.removeItem('A')
    expect(cart.items.map((l) => l.productId)).toEqual(['B'])
    cart.clearCart()
    expect(cart.isEmpty).toBe(true)
    expect(cart.grandTotal).toBe('0.00')
    expect(cart.itemCount).toBe('0')
  })
})
