// The stock guard: pure checks the sales screen runs before it puts goods in the cart, so a sale the shop
// cannot cover is refused at the counter rather than by the back end. Stock and quantities are decimal
// texts compared exactly; a stock text that is not a number means no limit, as does a product the stock
// list does not name, and so does every product before the stock list has answered: the back end's own
// check at sale time then decides.
import { addQuantity, compareDecimal, normalizeDecimal, type DecimalInput } from './money'
import type { StockLevel } from '../api/types'

// Product id → available stock as a normalised decimal text, or null when the text is not a number.
export type StockMap = Map<string, string | null>

export type StockBlockReason = 'out_of_stock' | 'insufficient_stock'

export interface StockCheck {
  blocked: boolean
  reason: StockBlockReason | null
}

export interface StockConflict {
  productId: string
  name: string
  available: string
  requested: string
}

export interface StockLineInput {
  productId: string
  name: string
  quantity: DecimalInput
}

const ALLOWED: StockCheck = { blocked: false, reason: null }

export function readStock(text: DecimalInput): string | null {
  try {
    return normalizeDecimal(text)
  } catch {
    return null
  }
}

export function buildStockMap(levels: readonly StockLevel[]): StockMap {
  const map: StockMap = new Map()
  for (const level of levels) {
    if (!map.has(level.product_id)) map.set(level.product_id, readStock(level.current_stock))
  }
  return map
}

// `map` is null until the stock list first answers.
export function availableStock(map: StockMap | null, productId: string): string | null {
  return map?.get(productId) ?? null
}

// What a catalog row says about a product's stock: the figure the list gives it, the "none" badge when
// less than one unit is left, and never a figure of its own: "pending" until the list answers, "unknown"
// when it answered without a readable figure for the product.
// `amount` is set for "amount" only.
export interface StockShown {
  kind: 'pending' | 'unknown' | 'amount' | 'empty'
  amount: string | null
}

export function shownStock(map: StockMap | null, productId: string): StockShown {
  if (map === null) return { kind: 'pending', amount: null }
  const available = availableStock(map, productId)
  if (available === null) return { kind: 'unknown', amount: null }
  return compareDecimal(available, 1) >= 0 ? { kind: 'amount', amount: available } : { kind: 'empty', amount: null }
}

// Whether one more unit may join `inCart` units already in the cart.
export function checkAddAllowed(available: string | null, inCart: DecimalInput): StockCheck {
  if (available === null) return ALLOWED
  if (compareDecimal(available, 0) <= 0) return { blocked: true, reason: 'out_of_stock' }
  if (compareDecimal(addQuantity(inCart, 1), available) > 0) return { blocked: true, reason: 'insufficient_stock' }
  return ALLOWED
}

// Whether a line may be set to `quantity`; zero or less removes the line and is never refused.
export function checkQuantityAllowed(available: string | null, quantity: DecimalInput): StockCheck {
  if (available === null || compareDecimal(quantity, 0) <= 0) return ALLOWED
  return compareDecimal(quantity, available) > 0 ? { blocked: true, reason: 'insufficient_stock' } : ALLOWED
}

// The ids whose available stock is zero or less: the catalog lists them after the goods the shop has.
export function outOfStockIds(map: StockMap | null): Set<string> {
  const ids = new Set<string>()
  for (const [id, available] of map ?? []) {
    if (available !== null && compareDecimal(available, 0) <= 0) ids.add(id)
  }
  return ids
}

// The products whose stock does not cover the lines, the lines of one product summed first.
export function findStockConflicts(levels: readonly StockLevel[], lines: readonly StockLineInput[]): StockConflict[] {
  const groups = new Map<string, { name: string; requested: string }>()
  for (const line of lines) {
    const group = groups.get(line.productId)
    if (group) group.requested = addQuantity(group.requested, line.quantity)
    else groups.set(line.productId, { name: line.name, requested: normalizeDecimal(line.quantity) })
  }
  const stock = buildStockMap(levels)
  const conflicts: StockConflict[] = []
  for (const [productId, { name, requested }] of groups) {
    const available = availableStock(stock, productId)
    if (available === null) continue
    if (compareDecimal(available, 0) <= 0 || compareDecimal(available, requested) < 0) {
      conflicts.push({ productId, name, available, requested })
    }
  }
  return conflicts
}

export interface ParkedLineInput {
  productId: string
  name: string
  quantity: string
}

export type RestorePlan =
  | { kind: 'unreadable' }
  | { kind: 'conflict'; conflict: StockConflict }
  | { kind: 'restore' }

// Whether a parked cart may replace the current one: a cart that is gone or holds a quantity that is no
// positive number is not taken (the current cart stays as it was), and with blocking on the stock must
// cover its lines.
export function planRestore(lines: readonly ParkedLineInput[], blocking: boolean, levels: readonly StockLevel[]): RestorePlan {
  if (lines.length === 0) return { kind: 'unreadable' }
  for (const line of lines) {
    const quantity = readStock(line.quantity)
    if (quantity === null || compareDecimal(quantity, 0) <= 0) return { kind: 'unreadable' }
  }
  if (blocking) {
    const conflict = findStockConflicts(levels, lines)[0]
    if (conflict) return { kind: 'conflict', conflict }
  }
  return { kind: 'restore' }
}
