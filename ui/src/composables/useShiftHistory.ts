// The shift's history on the sales screen: the current shift's sales for the history tab, the sale opened
// in the detail dialog, and a receipt reprinted from it. A return made from the detail reloads the sales
// and the stock; the detail stays open showing the sale returned.
import { ref, shallowRef, watch } from 'vue'
import { salesApi } from '../api/sales'
import type { SaleDetail, SaleRecord } from '../api/types'
import { LatestRequest } from '../lib/latestRequest'
import { useShiftStore } from '../stores/shift'
import type { PosNotices } from './usePosNotices'
import type { SearchFocus } from './useSearchFocus'

export function useShiftHistory(loadStockLevels: () => Promise<void>, notices: PosNotices, focus: SearchFocus) {
  const shift = useShiftStore()
  const shiftSales = shallowRef<SaleRecord[]>([])
  const historySaleId = ref<string | null>(null)
  const reprintDetail = ref<SaleDetail | null>(null)
  const salesRequest = new LatestRequest()

  // A sale or a return reloads the list, and so does a shift opened or closed: a new shift never lists
  // the last one's sales.
  async function loadShiftSales(): Promise<void> {
    const request = salesRequest.begin()
    const id = shift.currentShift?.id
    if (!id) {
      shiftSales.value = []
      return
    }
    try {
      const sales = await salesApi.listShiftSales(id)
      if (salesRequest.isLatest(request)) shiftSales.value = sales
    } catch (error) {
      console.warn('[POS] loadShiftSales failed', error)
    }
  }

  watch(
    () => shift.currentShift?.id ?? null,
    () => void loadShiftSales(),
  )

  function openSale(saleId: string): void {
    historySaleId.value = saleId
  }

  // Closes the detail dialog, or the receipt reprinted from it.
  function closeDetail(): void {
    historySaleId.value = null
    reprintDetail.value = null
    focus.focusSearch()
  }

  function closeReprint(): void {
    reprintDetail.value = null
    focus.focusSearch()
  }

  // The detail closes and the receipt dialog shows the sale instead.
  function reprint(detail: SaleDetail): void {
    historySaleId.value = null
    reprintDetail.value = detail
  }

  async function onReturnCompleted(): Promise<void> {
    notices.success.set('pos.returns.success')
    await Promise.all([loadShiftSales(), loadStockLevels()])
    focus.focusSearch()
  }

  return { shiftSales, historySaleId, reprintDetail, loadShiftSales, openSale, closeDetail, closeReprint, reprint, onReturnCompleted }
}

export type ShiftHistory = ReturnType<typeof useShiftHistory>
