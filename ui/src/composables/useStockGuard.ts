// The sales screen's stock guard: the shop's "block sales at zero stock" setting, the stock levels last
// loaded, and the refusals that keep a sale the shop cannot cover out of the cart. The checks themselves
// are lib/stockGuard's; this file loads their inputs and turns a refusal into the banner's message.
import { computed, ref, shallowRef } from 'vue'
import { inventoryApi } from '../api/inventory'
import { settingsApi } from '../api/print'
import type { Product, StockLevel } from '../api/types'
import { compareDecimal } from '../lib/money'
import { LatestRequest } from '../lib/latestRequest'
import {
  availableStock,
  buildStockMap,
  checkAddAllowed,
  checkQuantityAllowed,
  outOfStockIds,
  type StockConflict,
  type StockMap,
} from '../lib/stockGuard'
import type { CartLine } from '../stores/cart'
import type { PosNotices } from './usePosNotices'

export function useStockGuard(notices: PosNotices) {
  // Until the setting answers otherwise the guard is on.
  const blocking = ref(true)
  const stockLevels = shallowRef<StockLevel[]>([])
  // Null until the stock list first answers: no figure is known yet, none is shown and none limits a sale.
  const stockMap = shallowRef<StockMap | null>(null)
  const outOfStock = computed(() => outOfStockIds(stockMap.value))
  const stockRequest = new LatestRequest()

  async function loadSettings(): Promise<void> {
    try {
      blocking.value = (await settingsApi.getPosSettings()).blockZeroStock
    } catch (error) {
      console.warn('[POS] get_pos_settings failed', error)
    }
  }

  // Only the latest request's answer is taken; a failure keeps what was there and leaves the back end's own
  // stock check as the only protection.
  async function loadStockLevels(): Promise<void> {
    const request = stockRequest.begin()
    try {
      const levels = await inventoryApi.getStockLevels()
      if (!stockRequest.isLatest(request)) return
      stockLevels.value = levels
      stockMap.value = buildStockMap(levels)
    } catch (error) {
      if (stockRequest.isLatest(request)) {
        console.warn('[Stock] loadStockLevels failed — backend-only protection active', error)
        // A first load that fails leaves no figure known: the rows stop saying they are loading.
        stockMap.value ??= new Map()
      }
    }
  }

  // Whether one more unit of the product may go into a cart that holds `inCart` of it; a refusal is shown.
  function refuseAdd(product: Product, inCart: string): boolean {
    if (!blocking.value) return false
    const available = availableStock(stockMap.value, product.id)
    const check = checkAddAllowed(available, inCart)
    if (!check.blocked) return false
    const key = check.reason === 'out_of_stock' ? 'pos.errors.out_of_stock' : 'pos.errors.insufficient_stock'
    notices.showCartError([{ key, values: { name: product.name }, quantities: { available: available ?? '0', inCart } }])
    console.warn(`[FIX:stock-guard] add blocked product_id=${product.id} available=${available} inCart=${inCart}`)
    return true
  }

  // Whether a line may grow to `next`; lowering is never refused. A refusal is shown.
  function refuseQuantity(line: CartLine, next: string): boolean {
    if (!blocking.value || compareDecimal(next, line.quantity) <= 0) return false
    const available = availableStock(stockMap.value, line.productId)
    if (!checkQuantityAllowed(available, next).blocked) return false
    notices.showCartError([
      { key: 'pos.errors.insufficient_stock', values: { name: line.name }, quantities: { available: available ?? '0', inCart: line.quantity } },
    ])
    console.warn(`[FIX:stock-guard] changeQty blocked product_id=${line.productId} newQty=${next} available=${available}`)
    return true
  }

  // The banner's message for a line the stock no longer covers (at checkout or when a parked cart returns).
  function showConflict(key: string, conflict: StockConflict, inCart: string): void {
    const { name, available, requested } = conflict
    notices.showCartError([{ key, values: { name }, quantities: { available, requested, inCart } }])
  }

  return { blocking, stockLevels, stockMap, outOfStock, loadSettings, loadStockLevels, refuseAdd, refuseQuantity, showConflict }
}

export type StockGuard = ReturnType<typeof useStockGuard>
