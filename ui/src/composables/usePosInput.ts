// The sales screen's layer of the input stack: what its keys do and where a scan ends up. Each key the
// scanner reader did not take goes to the routing of lib/posKeyboard (function keys, the payment keypad,
// removing the last line, the Escape ladder), whose answer is carried out by the handler the screen gives
// for it; while a dialog or a panel is on top of the screen the stack gives it the keys, and the scans
// too (it refuses them in words), but for the receipt, a layer of its own that hands its scans here.
//
// A scan's keys may have gone into a field before its pace showed it a scan: the search field is emptied
// (nothing stays there for the next scan to join), a cart line's quantity and a payment amount get back
// what they held. A scan over the receipt of the sale just finished closes it as its close button does,
// and the code starts the next cart; over a receipt reprinted from the history, or on the history tab, it
// closes the reprint, brings the cart back and goes into it. A scan while a sale is being stored waits for
// the outcome: the receipt then shown (and closed by the scan), or the cart kept by a failure, which the
// product joins. Until the catalog is in, scans wait, and are added once it is.
import { computed, onBeforeUnmount, ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { intlLocale } from '../i18n'
import { keyName, nothingToPutBack, type KeyEventLike, type ScanHold } from '../lib/inputStack'
import type { PaymentMove } from '../lib/paymentFocus'
import type { KeypadKey } from '../lib/payments'
import {
  browserTimers,
  createTimedMessage,
  routeKey,
  SCANNER_FEEDBACK_MS,
  type EscapeStep,
  type KeyAction,
  type KeyInput,
  type PaymentTarget,
  type PosKeyState,
} from '../lib/posKeyboard'
import { scannerMode } from '../lib/posScanner'
import { displayQuantity } from '../lib/quantity'
import type { CartLines } from './useCartLines'
import { holdField, inputStack, isEditable, useInputLayer } from './useInputLayer'
import type { Payment } from './usePayment'
import type { PosCatalog } from './usePosCatalog'

type ActionKind = Exclude<KeyAction['kind'], 'escape' | 'none' | 'keypad' | 'payment-focus'>

export interface ScannerFeedback {
  kind: 'success' | 'error'
  text: string
  // The code the text names, which the pill never cuts.
  code?: string
}

type FeedbackWords = { kind: 'error'; code: string } | { kind: 'success'; name: string; quantity: string }

export interface PosInputParts {
  catalog: PosCatalog
  lines: CartLines
  payment: Payment
  // What is open on the screen as the key arrives.
  state: () => PosKeyState
  searchField: () => HTMLElement | null | undefined
  // The search field's own answer to a burst of keys into it (useSearchField's scanHold).
  searchHold: () => ScanHold
  receiptOpen: () => boolean
  closeReceipt: () => void
  reprintOpen: () => boolean
  closeReprint: () => void
  // Brings the products tab with the cart to the front, when the history tab is shown.
  showCart: () => void
  // Runs its argument once the sale being stored has its outcome; false when none is being stored.
  afterStore: (then: () => void) => boolean
  escape: Record<EscapeStep, () => void>
  actions: Record<ActionKind, () => unknown>
  keypad: (key: KeypadKey) => void
  paymentFocus: (move: PaymentMove) => void
}

// The fields a scan may come into: the search field, a cart line's quantity, a payment amount.
const QUANTITY_FIELD = '[data-cart-qty]'
const SCAN_FIELDS = `[data-pos-search], ${QUANTITY_FIELD}, [data-payment="amount"]`

// Payment's elements say what they are: a method row's head (data-payment="method", aria-expanded while
// its row is open), an amount field (data-payment="amount"), and its other buttons inside the summary.
function paymentTargetOf(target: EventTarget | null): PaymentTarget | null {
  if (!(target instanceof HTMLElement) || !target.closest('[data-pos="summary"]')) return null
  const role = target.dataset.payment
  if (role === 'amount') return 'amount'
  if (role === 'method') return target.getAttribute('aria-expanded') === 'true' ? 'open-row' : 'row'
  return target instanceof HTMLButtonElement || target instanceof HTMLInputElement ? 'control' : null
}

export function usePosInput(parts: PosInputParts) {
  const { catalog, lines, payment, state, searchField, escape, actions, keypad, paymentFocus } = parts
  const { t, locale } = useI18n()
  // What the pill says, kept as its catalog key and values so that a language switch rewrites it.
  const shown = ref<FeedbackWords | null>(null)
  const feedback = createTimedMessage<FeedbackWords>(browserTimers, SCANNER_FEEDBACK_MS, (value) => {
    shown.value = value
  })
  const scannerFeedback = computed<ScannerFeedback | null>(() => {
    const words = shown.value
    if (words === null) return null
    if (words.kind === 'error') return { kind: 'error', text: t('pos.scanner.not_found', { barcode: words.code }), code: words.code }
    const qty = displayQuantity(words.quantity, intlLocale(locale.value))
    return { kind: 'success', text: t('pos.scanner.scanned', { name: words.name, qty }) }
  })
  // The catalog is in: scans waiting until then are added.
  const ready = ref(false)

  function notFound(code: string): void {
    feedback.set({ kind: 'error', code })
  }

  // A refused addition says why in the error banner, not in the pill.
  function commitCode(code: string): void {
    const product = catalog.byBarcode(code)
    if (!product) {
      notFound(code)
      return
    }
    if (!lines.addProduct(product, true)) return
    feedback.set({ kind: 'success', name: product.name, quantity: lines.quantityInCart(product.id) })
  }

  function commit(code: string): void {
    if (parts.afterStore(() => commit(code))) return
    if (parts.reprintOpen()) parts.closeReprint()
    parts.showCart()
    if (parts.receiptOpen()) parts.closeReceipt()
    commitCode(code)
  }

  // Taken at the first key of a burst, before the key has typed anything.
  function hold(target: EventTarget | null): ScanHold {
    if (target !== null && target === searchField()) return parts.searchHold()
    if (target instanceof HTMLInputElement && target.matches(QUANTITY_FIELD)) return holdField(target)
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

  function keyInput(event: KeyEventLike): KeyInput {
    const target = event.target
    return {
      key: keyName(event),
      shiftKey: event.shiftKey,
      ctrlKey: event.ctrlKey,
      metaKey: event.metaKey,
      altKey: event.altKey,
      repeat: event.repeat,
      timeStamp: event.timeStamp > 0 ? event.timeStamp : null,
      editable: isEditable(target),
      inSearchField: target instanceof HTMLElement && target === searchField(),
      scanField: target instanceof HTMLInputElement && target.matches(SCAN_FIELDS),
      quantityField: target instanceof HTMLInputElement && target.matches(QUANTITY_FIELD),
      handled: event.defaultPrevented,
      paymentTarget: paymentTargetOf(target),
    }
  }

  function onKey(event: KeyEventLike): void {
    const routed = routeKey(keyInput(event), state())
    if (routed.preventDefault) event.preventDefault()
    const action = routed.action
    if (action.kind === 'escape') {
      if (action.step) escape[action.step]()
    } else if (action.kind === 'keypad') {
      keypad(action.key)
    } else if (action.kind === 'payment-focus') {
      paymentFocus(action.move)
    } else if (action.kind !== 'none') {
      void actions[action.kind]()
    }
  }

  const layer = useInputLayer({
    level: 'screen',
    scans: () => (ready.value ? commit : 'wait'),
    scanMode: (event) => scannerMode(state(), keyInput(event)),
    hold,
    keys: onKey,
  })

  onBeforeUnmount(() => feedback.dispose())

  return {
    scannerFeedback,
    notFound,
    // The receipt's answer to a scan: it closes the receipt and starts the next cart.
    receiptScans: () => (ready.value ? commit : 'wait'),
    // Whether a burst of keys that may still be a scan is under way.
    scanInDoubt: () => inputStack.scanInDoubt(),
    // The screen is the layer on top: no dialog or panel is over it.
    onTop: layer.onTop,
    // The catalog is in.
    ready: () => {
      ready.value = true
    },
  }
}

export type PosInput = ReturnType<typeof usePosInput>
