// The cart of the sales screen: the goods about to be sold, one line per product, with exact line totals
// and the receipt total. It does no stock check of its own (the screen runs the stock guard first) and
// lives for the life of the page, so leaving the screen or logging out and in again keeps its lines.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { addQuantity, compareDecimal, multiplyMoney, normalizeDecimal, sumMoney, type DecimalInput } from '../lib/money'

export interface CartLine {
  productId: string
  name: string
  // Decimal text above zero, kept with its own fraction digits.
  quantity: string
  pricePerUnit: string
  // pricePerUnit × quantity in cents, half away from zero: the rule the back end applies to a sale line.
  lineTotal: string
}

export interface CartLineInput {
  productId: string
  name: string
  quantity: DecimalInput
  pricePerUnit: string
}

export const useCartStore = defineStore('cart', () => {
  const items = ref<CartLine[]>([])

  const itemCount = computed(() => items.value.reduce((sum, line) => addQuantity(sum, line.quantity), '0'))
  const isEmpty = computed(() => items.value.length === 0)
  const grandTotal = computed(() => sumMoney(items.value.map((line) => line.lineTotal)))

  function find(productId: string): CartLine | undefined {
    return items.value.find((line) => line.productId === productId)
  }

  // A product already in the cart keeps its first name and price; only its quantity grows.
  function addItem(input: CartLineInput): void {
    const line = find(input.productId)
    if (line) {
      line.quantity = addQuantity(line.quantity, input.quantity)
      line.lineTotal = multiplyMoney(line.pricePerUnit, line.quantity)
      return
    }
    const quantity = normalizeDecimal(input.quantity)
    items.value.push({
      productId: input.productId,
      name: input.name,
      quantity,
      pricePerUnit: input.pricePerUnit,
      lineTotal: multiplyMoney(input.pricePerUnit, quantity),
    })
  }

  function removeItem(productId: string): void {
    const at = items.value.findIndex((line) => line.productId === productId)
    if (at >= 0) items.value.splice(at, 1)
  }

  function updateQuantity(productId: string, quantity: DecimalInput): void {
    const line = find(productId)
    if (!line) return
    if (compareDecimal(quantity, 0) <= 0) {
      removeItem(productId)
      return
    }
    line.quantity = normalizeDecimal(quantity)
    line.lineTotal = multiplyMoney(line.pricePerUnit, line.quantity)
  }

  function clearCart(): void {
    items.value = []
  }

  return { items, itemCount, isEmpty, grandTotal, addItem, removeItem, updateQuantity, clearCart }
})
