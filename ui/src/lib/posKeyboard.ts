// The sales screen's keyboard as plain state machines: the routing of every key the barcode scanner reader
// (lib/posScanner) did not take and the input stack (lib/inputStack) gave to the screen (function keys,
// the payment keypad, removing the last line, the Escape ladder), and the messages both show. Clocks and
// timers are injected; the screen only feeds key events in and carries the answers out. The scanner's
// pace numbers are lib/scanPace's.
import type { PaymentMove } from './paymentFocus'
import type { KeypadKey } from './payments'

// How long a scanner's message (a product added, a code not found, a refusal) stays.
export const SCANNER_FEEDBACK_MS = 2400

export interface Timers {
  setTimeout(callback: () => void, ms: number): unknown
  clearTimeout(handle: unknown): void
}

export const browserTimers: Timers = {
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
}

// What the reader and the routing need of a key event.
// What the key's target is in payment: a method row's head (the open row's or another's), an amount field,
// or another of payment's buttons.
export type PaymentTarget = 'row' | 'open-row' | 'amount' | 'control'

export interface KeyInput {
  key: string
  shiftKey: boolean
  ctrlKey: boolean
  metaKey: boolean
  altKey: boolean
  repeat: boolean
  // The event's time stamp in ms, null when it has none.
  timeStamp: number | null
  // The target is an input, a text area, a selection list or content-editable.
  editable: boolean
  // The target is the sales screen's search field.
  inSearchField: boolean
  // The target is a field of the screen that a scan may come into: the search field, a cart line's
  // quantity or a payment amount.
  scanField: boolean
  // The target is a cart line's quantity field, whose Enter sets the line's quantity.
  quantityField: boolean
  // Something on the page already used the key (a field restoring its text on Escape).
  handled: boolean
  // Where the target is in payment, or null when it is no part of it.
  paymentTarget: PaymentTarget | null
}

// What is open on the sales screen when a key arrives.
export interface PosKeyState {
  productsTab: boolean
  paymentMode: boolean
  keypadOpen: boolean
  errorShown: boolean
  // The search field holds text.
  searchFilled: boolean
  cartEmpty: boolean
  canStartPayment: boolean
  canComplete: boolean
  submitting: boolean
}

export type EscapeStep =
  | 'cancel-payment'
  | 'clear-search'
  | 'clear-error'

export type KeyAction =
  | { kind: 'escape'; step: EscapeStep | null }
  | { kind: 'search-enter' }
  | { kind: 'products-tab' }
  | { kind: 'focus-search' }
  | { kind: 'start-payment' }
  | { kind: 'complete-sale' }
  | { kind: 'remove-last' }
  | { kind: 'keypad'; key: KeypadKey }
  | { kind: 'payment-focus'; move: PaymentMove }
  | { kind: 'none' }

export interface RoutedKey {
  action: KeyAction
  preventDefault: boolean
}

// A text typed by hand that is meant as a barcode: digits only, more than one. Enter on one that names
// no product says so rather than leaving it to be joined by the next scan.
export function looksLikeBarcode(text: string): boolean {
  return /^[0-9]{2,}$/.test(text.trim())
}

// The first step of the Escape ladder that applies, or null. The keypad is part of payment: one Escape
// ends both, wherever the focus is. The receipt, the age warning, the parked carts and the sale detail
// are layers over the screen with an Escape of their own. In the search field, its text goes before the
// error banner.
export function escapeStep(state: PosKeyState, inSearchField = false): EscapeStep | null {
  if (state.keypadOpen || state.paymentMode) return 'cancel-payment'
  if (inSearchField && state.searchFilled) return 'clear-search'
  if (state.errorShown) return 'clear-error'
  return null
}

const NONE: RoutedKey = { action: { kind: 'none' }, preventDefault: false }
const routed = (action: KeyAction): RoutedKey => ({ action, preventDefault: true })
const when = (allowed: boolean, action: KeyAction): RoutedKey => routed(allowed ? action : { kind: 'none' })

const FUNCTION_KEYS = new Set(['F2', 'F4', 'F9', 'F10'])

// The keypad's keys from the keyboard, while it is open and the key is not typed into a field.
function keypadKey(key: KeyInput): KeypadKey | null {
  if (/^[0-9]$/.test(key.key)) return key.key as KeypadKey
  if (key.key === '.' || key.key === ',') return '.'
  if (key.key === 'Backspace') return key.ctrlKey ? 'clear' : 'backspace'
  if (key.key === 'Delete') return 'clear'
  return null
}

// Payment from the keyboard alone: Tab and Shift+Tab go round payment's controls, the arrows from one
// method row to the next (Left and Right only outside a field, where they move the caret), Enter in an
// amount field completes as the keypad's Enter does, and Enter or Space on a button is the button's own
// (a row's head opens or closes it), but for the open row's head, where Enter completes.
function paymentKey(key: KeyInput, state: PosKeyState): RoutedKey | null {
  if (key.ctrlKey || key.metaKey || key.altKey) return null
  if (key.key === 'Tab') return routed({ kind: 'payment-focus', move: key.shiftKey ? 'previous' : 'next' })
  const target = key.paymentTarget
  const editableElsewhere = key.editable && target === null
  if ((key.key === 'ArrowDown' || key.key === 'ArrowUp') && !editableElsewhere)
    return routed({ kind: 'payment-focus', move: key.key === 'ArrowDown' ? 'row-next' : 'row-previous' })
  if ((key.key === 'ArrowRight' || key.key === 'ArrowLeft') && !key.editable)
    return routed({ kind: 'payment-focus', move: key.key === 'ArrowRight' ? 'row-next' : 'row-previous' })
  if (key.key === 'Enter' && (target === 'amount' || (target === 'open-row' && state.keypadOpen)))
    return when(!state.submitting, { kind: 'complete-sale' })
  if ((key.key === 'Enter' || key.key === ' ') && target !== null && target !== 'amount') return NONE
  return null
}

// Every key the scanner did not take. Function keys type nothing, so no field keeps them: they act from
// the search field and from an amount field as from anywhere else.
export function routeKey(key: KeyInput, state: PosKeyState): RoutedKey {
  if (key.key === 'Escape') return key.handled ? NONE : routed({ kind: 'escape', step: escapeStep(state, key.inSearchField) })
  if (FUNCTION_KEYS.has(key.key)) {
    if (key.key === 'F4') return routed({ kind: 'products-tab' })
    if (!state.productsTab) return NONE
    if (key.key === 'F2') return when(!state.paymentMode && !state.keypadOpen, { kind: 'focus-search' })
    if (key.key === 'F9') return when(state.canStartPayment && !state.paymentMode, { kind: 'start-payment' })
    return when(state.canComplete, { kind: 'complete-sale' })
  }
  if (state.paymentMode && state.productsTab) {
    const payment = paymentKey(key, state)
    if (payment !== null) return payment
  }
  if (state.keypadOpen && state.productsTab && !key.editable) {
    if (key.key === 'Enter') return when(!state.submitting, { kind: 'complete-sale' })
    const pressed = keypadKey(key)
    if (pressed !== null) return when(!state.submitting, { kind: 'keypad', key: pressed })
  }
  if (key.editable) {
    if (key.key === 'Enter' && key.inSearchField) return routed({ kind: 'search-enter' })
    return NONE
  }
  if (!state.productsTab) return NONE
  if ((key.key === 'Delete' || key.key === 'Backspace') && !key.repeat) {
    if (!state.paymentMode && !state.keypadOpen && !state.cartEmpty) return routed({ kind: 'remove-last' })
  }
  return NONE
}

// A message that removes itself `ms` after it was set; a new one replaces it and restarts the time.
export interface TimedMessage<T> {
  set(value: T): void
  // Shows the value until the next set or clear.
  show(value: T): void
  clear(): void
  dispose(): void
}

export function createTimedMessage<T>(timers: Timers, ms: number, onChange: (value: T | null) => void): TimedMessage<T> {
  let timer: unknown = null
  const stop = () => {
    if (timer !== null) timers.clearTimeout(timer)
    timer = null
  }
  return {
    set(value) {
      stop()
      onChange(value)
      timer = timers.setTimeout(() => {
        timer = null
        onChange(null)
      }, ms)
    },
    show(value) {
      stop()
      onChange(value)
    },
    clear() {
      stop()
      onChange(null)
    },
    dispose: stop,
  }
}
