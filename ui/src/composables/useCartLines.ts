// Putting goods into the sales screen's cart and changing its lines, with the stock guard asked first and
// the age check after: the one way a row, its "+" button, the search field and the scanner add a product.
import type { Product } from '../api/types'
import { addQuantity } from '../lib/money'
import { useCartStore, type CartLine } from '../stores/cart'
import type { AgeCheck } from './useAgeCheck'
import type { SearchFocus } from './useSearchFocus'
import type { StockGuard } from './useStockGuard'

export function useCartLines(stock: StockGuard, age: AgeCheck, focus: SearchFocus) {
  const cart = useCartStore()

  function quantityInCart(productId: string): string {
    return cart.items.find((line) => line.productId === productId)?.quantity ?? '0'
  }

  // Answers whether the product went into the cart. The scanner's additions leave the focus where it is.
  function addProduct(product: Product, fromScanner = false): boolean {
    if (stock.refuseAdd(product, quantityInCart(product.id))) return false
    cart.addItem({ productId: product.id, name: product.name, quantity: '1', pricePerUnit: product.price })
    age.checkAgeRestriction(product)
    if (!fromScanner) focus.focusSearch()
    return true
  }

  // "+", "−" and a typed quantity alike: a rise is the stock guard's to allow, zero removes the line.
  function setQuantity(line: CartLine, next: string): void {
    if (stock.refuseQuantity(line, next)) return
    cart.updateQuantity(line.productId, next)
  }

  function changeQuantity(line: CartLine, step: 1 | -1): void {
    setQuantity(line, addQuantity(line.quantity, step))
  }

  function removeLine(line: CartLine): void {
    cart.removeItem(line.productId)
  }

  function removeLastLine(): void {
    const last = cart.items[cart.items.length - 1]
    if (last) cart.removeItem(last.productId)
  }

  return { quantityInCart, addProduct, setQuantity, changeQuantity, removeLine, removeLastLine }
}

export type CartLines = ReturnType<typeof useCartLines>
