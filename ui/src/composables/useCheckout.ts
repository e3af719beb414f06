// Completing a sale on the sales screen: the checks before `create_sale` (shift, lines, amounts, the stock
// guard, the payments built per method), the call itself, then the receipt of the stored sale. A sale is
// never rung up twice: once stored, a failure to read it back says so and offers to fetch it again.
import { computed, ref, type Ref } from 'vue'
import { errorDetail } from '../api/invoke'
import { salesApi } from '../api/sales'
import type { CreateSaleLine, CreateSalePayment, PaymentMethod, SaleDetail } from '../api/types'
import { buildSalePayments, checkoutBlock } from '../lib/payments'
import { failurePart } from '../lib/posNotice'
import { receiptClose } from '../lib/receiptClose'
import { findStockConflicts } from '../lib/stockGuard'
import { useCartStore } from '../stores/cart'
import { useShiftStore } from '../stores/shift'
import type { AgeCheck } from './useAgeCheck'
import type { Payment } from './usePayment'
import type { PosNotices } from './usePosNotices'
import type { SearchFocus } from './useSearchFocus'
import type { ShiftHistory } from './useShiftHistory'
import type { StockGuard } from './useStockGuard'

export interface CheckoutParts {
  paymentMethods: Ref<PaymentMethod[]>
  payment: Payment
  stock: StockGuard
  age: AgeCheck
  history: ShiftHistory
  notices: PosNotices
  focus: SearchFocus
}

export function useCheckout({ paymentMethods, payment, stock, age, history, notices, focus }: CheckoutParts) {
  const cart = useCartStore()
  const shift = useShiftStore()
  const submitting = ref(false)
  const lastSaleDetail = ref<SaleDetail | null>(null)
  // A sale stored whose detail could not be fetched: the banner offers to fetch it again.
  const unreadSaleId = ref<string | null>(null)

  const canComplete = computed(
    () =>
      payment.paymentMode.value &&
      !cart.isEmpty &&
      shift.isOpen &&
      !submitting.value &&
      payment.figures.value.remaining === 0n &&
      !payment.unreadable.value,
  )
  // A reprint from the history shows over the receipt of the sale just finished.
  const receiptDetail = computed(() => history.reprintDetail.value ?? lastSaleDetail.value)

  async function fetchSaleDetail(saleId: string): Promise<void> {
    try {
      lastSaleDetail.value = await salesApi.getSaleDetail(saleId)
      unreadSaleId.value = null
      notices.clearError()
    } catch (error) {
      // The sale is stored: say so and offer to fetch it again rather than let it be rung up twice.
      unreadSaleId.value = saleId
      notices.showError([{ key: 'pos.sale_created' }, failurePart(error)], errorDetail(error))
    }
  }

  function reloadUnreadSale(): void {
    if (unreadSaleId.value) void fetchSaleDetail(unreadSaleId.value)
  }

  // The sale being stored, while it is.
  let storing: Promise<void> | null = null

  // Runs `then` once the sale being stored has its outcome (its receipt shown, or the failure said with
  // the cart kept), in the order asked; false when no sale is being stored.
  function afterStore(then: () => void): boolean {
    if (storing === null) return false
    void storing.then(then)
    return true
  }

  async function store(shiftId: string, lines: CreateSaleLine[], payments: CreateSalePayment[]): Promise<void> {
    try {
      const created = await salesApi.createSale(shiftId, lines, payments, !stock.blocking.value)
      cart.clearCart()
      payment.closePayment()
      payment.resetAmounts()
      notices.success.show('pos.sale_created')
      await fetchSaleDetail(created.sale.id)
      void history.loadShiftSales().then(stock.loadStockLevels)
    } catch (error) {
      notices.showCartError([failurePart(error)], errorDetail(error))
    } finally {
      submitting.value = false
      storing = null
    }
  }

  async function completeSale(): Promise<void> {
    if (submitting.value) return
    notices.clearError()
    unreadSaleId.value = null
    notices.success.clear()
    const block = checkoutBlock({
      submitting: submitting.value,
      shiftOpen: shift.isOpen,
      cartEmpty: cart.isEmpty,
      total: cart.grandTotal,
      amounts: payment.amounts.value,
      blocking: stock.blocking.value,
      conflicts: () => findStockConflicts(stock.stockLevels.value, cart.items),
    })
    if (block?.kind === 'busy' || block?.kind === 'unreadable') return
    if (block?.kind === 'message') {
      notices.showCartError([{ key: block.key }])
      return
    }
    if (block?.kind === 'stock') {
      stock.showConflict(block.key, block.conflict, block.conflict.requested)
      console.warn('[FIX:stock-guard] checkout pre-check failed:', block.conflict)
      return
    }
    const shiftId = shift.currentShift?.id
    if (!shiftId) return
    const lines = cart.items.map((l) => ({ productId: l.productId, quantity: l.quantity, pricePerUnit: l.pricePerUnit }))
    const built = buildSalePayments(cart.grandTotal, payment.amounts.value, paymentMethods.value)
    if (!built.ok) {
      notices.showCartError([{ key: built.key }])
      return
    }
    submitting.value = true
    storing = store(shiftId, lines, built.payments)
    await storing
  }

  // Closing a reprint only closes it; closing the receipt of the sale just finished readies the next cart,
  // unless one was started after the sale, which stays as it is.
  function closeReceipt(): void {
    const close = receiptClose({ reprintOpen: history.reprintDetail.value !== null, cartEmpty: cart.isEmpty })
    if (close === 'close-reprint') {
      history.closeReprint()
      return
    }
    lastSaleDetail.value = null
    if (close === 'ready-next-cart') {
      payment.closePayment()
      age.resetAgeWarning()
      payment.resetAmounts()
    }
    notices.success.set('pos.sale_created')
    focus.focusSearch()
  }

  return {
    submitting,
    lastSaleDetail,
    unreadSaleId,
    canComplete,
    receiptDetail,
    reloadUnreadSale,
    completeSale,
    afterStore,
    closeReceipt,
  }
}
