// Where a scan ends up on the sales screen. Its keys may have gone into a field before its timing showed
// it a scan: the search field is emptied (nothing stays there for the next scan to join), a cart line's
// quantity and a payment amount get back what they held. A scan over the receipt of the sale just finished
// closes it as its close button does, and the code starts the next cart; over a receipt reprinted from the
// history, or on the history tab, it closes the reprint, brings the cart back and goes into it. A scan while a sale is being
// stored waits for the outcome: the receipt then shown (and closed by the scan), or the cart kept by a
// failure, which the product joins.
import type { Payment } from './usePayment'
import type { Scanner } from './useScanner'
import type { SearchFieldInput } from './useSearchField'

export interface ScanRoutingParts {
  scanner: Scanner
  search: SearchFieldInput
  payment: Payment
  searchField: () => HTMLElement | null | undefined
  receiptOpen: () => boolean
  closeReceipt: () => void
  reprintOpen: () => boolean
  closeReprint: () => void
  // Brings the products tab with the cart to the front, when the history tab is shown.
  showCart: () => void
  // Runs its argument once the sale being stored has its outcome; false when none is being stored.
  afterStore: (then: () => void) => boolean
}

// Puts back what the keys of a scan changed; false when the place no longer holds the code (the search
// field adds a whole barcode as it is typed, or its text changed since).
export type ScanHold = (code: string) => boolean

export const nothingToPutBack: ScanHold = () => true

// A field's text and selection as they were, put back with the input event its owner listens to.
function holdField(field: HTMLInputElement): ScanHold {
  const { value, selectionStart, selectionEnd } = field
  return () => {
    if (!field.isConnected) return true
    field.value = value
    field.setSelectionRange(selectionStart, selectionEnd)
    field.dispatchEvent(new Event('input', { bubbles: true }))
    return true
  }
}

export function useScanRouting(parts: ScanRoutingParts) {
  const { scanner, search, payment, searchField, receiptOpen, closeReceipt, reprintOpen, closeReprint, showCart, afterStore } = parts

  // Taken at the first key of a burst, before the key has typed anything.
  function hold(target: EventTarget | null): ScanHold {
    if (target !== null && target === searchField()) return search.takeScan
    if (target instanceof HTMLInputElement && target.matches('[data-cart-qty]')) return holdField(target)
    // An amount field or the keypad typing from the keyboard: the amounts as they were.
    if (payment.paymentMode.value || payment.keypadVisible.value) {
      const kept = payment.amounts.value
      return () => {
        payment.setAmounts(kept)
        return true
      }
    }
    return nothingToPutBack
  }

  function commit(code: string): void {
    if (afterStore(() => commit(code))) return
    if (reprintOpen()) closeReprint()
    showCart()
    if (receiptOpen()) closeReceipt()
    scanner.commitCode(code)
  }

  return { hold, commit }
}

export type ScanRouting = ReturnType<typeof useScanRouting>
