// Carts put aside on the sales screen: the list of parked carts (shared by every user, kept in the
// database), parking the cart, restoring one (over a cart that holds goods only once the question
// `restoreAsked` is answered yes; stock guard first, the parked copy deleted only once its lines are in
// the cart) and deleting one. Failures of these calls show nothing but the console line,
// except a restore whose parked copy stayed behind, which would otherwise be sold twice.
import { ref, shallowRef, type Ref } from 'vue'
import { errorDetail } from '../api/invoke'
import { parkedApi } from '../api/parked'
import type { ParkedSaleSummary, Product } from '../api/types'
import { LatestRequest } from '../lib/latestRequest'
import { compareDecimal } from '../lib/money'
import { failurePart } from '../lib/posNotice'
import { planRestore } from '../lib/stockGuard'
import { useCartStore } from '../stores/cart'
import type { AgeCheck } from './useAgeCheck'
import type { Payment } from './usePayment'
import type { PosNotices } from './usePosNotices'
import type { SearchFocus } from './useSearchFocus'
import type { StockGuard } from './useStockGuard'

export interface ParkedCartParts {
  productsById: Ref<ReadonlyMap<string, Product>>
  stock: StockGuard
  age: AgeCheck
  payment: Payment
  notices: PosNotices
  focus: SearchFocus
}

export function useParkedCarts({ productsById, stock, age, payment, notices, focus }: ParkedCartParts) {
  const cart = useCartStore()
  const parkedSales = shallowRef<ParkedSaleSummary[]>([])
  const parkedLoading = ref(false)
  const parkedOpen = ref(false)
  // The parked cart whose restore waits for the answer to whether the cart may be emptied.
  const restoreAsked = ref<string | null>(null)
  const parkedRequest = new LatestRequest()

  async function loadParkedSales(): Promise<void> {
    const request = parkedRequest.begin()
    parkedLoading.value = true
    try {
      const list = await parkedApi.listParkedSales()
      if (parkedRequest.isLatest(request)) parkedSales.value = list
    } catch (error) {
      console.warn('[Park] loadParkedSales failed', error)
    } finally {
      if (parkedRequest.isLatest(request)) parkedLoading.value = false
    }
  }

  async function parkCart(): Promise<void> {
    if (cart.isEmpty) return
    const lines = cart.items.map((l) => ({ ...l }))
    try {
      await parkedApi.parkSale(null, lines)
      cart.clearCart()
      age.resetAgeWarning()
      payment.resetAmounts()
      await loadParkedSales()
      notices.success.set('pos.park_success')
    } catch (error) {
      console.warn('[Park] parkCurrentCart failed', error)
    }
  }

  function restoreParked(id: string): Promise<void> {
    if (cart.isEmpty) return restore(id)
    restoreAsked.value = id
    return Promise.resolve()
  }

  // The answer to the question: yes empties the cart and restores; no keeps both carts.
  function answerRestore(yes: boolean): Promise<void> {
    const id = restoreAsked.value
    restoreAsked.value = null
    return yes && id !== null ? restore(id) : Promise.resolve()
  }

  // The cart gets the parked names and prices, not the catalog's current ones.
  async function restore(id: string): Promise<void> {
    let restored = false
    try {
      const lines = await parkedApi.getParkedSale(id)
      const plan = planRestore(lines, stock.blocking.value, stock.stockLevels.value)
      if (plan.kind === 'unreadable') {
        console.warn('[Park] restoreParkedSale failed: parked cart unreadable', id)
        await loadParkedSales()
        return
      }
      if (plan.kind === 'conflict') {
        const key = compareDecimal(plan.conflict.available, 0) <= 0 ? 'pos.errors.out_of_stock' : 'pos.errors.stock_changed'
        stock.showConflict(key, plan.conflict, '0')
        console.warn('[FIX:stock-guard] restore blocked conflict:', plan.conflict)
        return
      }
      cart.clearCart()
      age.resetAgeWarning()
      for (const l of lines) cart.addItem({ productId: l.productId, name: l.name, quantity: l.quantity, pricePerUnit: l.pricePerUnit })
      restored = true
      const restricted = lines.map((l) => productsById.value.get(l.productId)).find((p) => p?.age_restricted)
      if (restricted) age.checkAgeRestriction(restricted)
      await parkedApi.deleteParkedSale(id)
      await loadParkedSales()
      await stock.loadStockLevels()
      parkedOpen.value = false
      focus.focusSearch()
    } catch (error) {
      console.warn('[Park] restoreParkedSale failed', error)
      // The cart is restored but the parked copy stayed: say so, or it would be sold twice.
      if (restored) {
        notices.showError([failurePart(error)], errorDetail(error))
        void loadParkedSales()
      }
    }
  }

  async function deleteParked(id: string): Promise<void> {
    try {
      await parkedApi.deleteParkedSale(id)
    } catch (error) {
      console.warn('[Park] deleteParkedSale failed', error)
    }
    await loadParkedSales()
  }

  function openParked(): void {
    parkedOpen.value = true
  }

  // Closed without a restore, the panel gives the focus back where it was (its dialog frame does).
  function closeParked(): void {
    parkedOpen.value = false
  }

  return {
    parkedSales,
    parkedLoading,
    parkedOpen,
    restoreAsked,
    loadParkedSales,
    parkCart,
    restoreParked,
    answerRestore,
    deleteParked,
    openParked,
    closeParked,
  }
}
