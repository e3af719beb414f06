// The sales screen's key listeners on the window. Each key goes first to the scanner reader of
// lib/posScanner, before the element it is aimed at (a field's own Enter must not take a scan's last key
// for its own), then to the routing of lib/posKeyboard (function keys, the payment keypad, removing the
// last line, the Escape ladder), whose answer is carried out by the handler the screen gives for it. While
// a dialog that is not the screen's own is open, every key is that dialog's. The screen installs them once
// it has its settings.
import { onBeforeUnmount } from 'vue'
import type { PaymentMove } from '../lib/paymentFocus'
import { browserTimers, routeKey, type EscapeStep, type KeyAction, type KeyInput, type PaymentTarget, type PosKeyState } from '../lib/posKeyboard'
import type { KeypadKey } from '../lib/payments'
import { createScannerReader, scannerMode } from '../lib/posScanner'
import { dialogOpen } from './useEscapeClose'
import { nothingToPutBack, type ScanHold, type ScanRouting } from './useScanRouting'

type ActionKind = Exclude<KeyAction['kind'], 'escape' | 'none' | 'keypad' | 'payment-focus'>

export interface PosKeyHandlers {
  // What is open on the screen as the key arrives (all but the dialogs of others, which this file asks).
  state: () => Omit<PosKeyState, 'dialogOpen'>
  searchField: () => HTMLElement | null | undefined
  scan: ScanRouting
  escape: Record<EscapeStep, () => void>
  actions: Record<ActionKind, () => unknown>
  keypad: (key: KeypadKey) => void
  paymentFocus: (move: PaymentMove) => void
}

// The fields a scan may come into: the search field, a cart line's quantity, a payment amount.
const QUANTITY_FIELD = '[data-cart-qty]'
const SCAN_FIELDS = `[data-pos-search], ${QUANTITY_FIELD}, [data-payment="amount"]`
// A modal dialog over the page (the exit guard, the shift and demo dialogs) keeps the keyboard; the
// receipt is no such dialog: a scan over it starts the next cart.
const MODAL = '[aria-modal="true"]'

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false
  return (
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement ||
    target.isContentEditable
  )
}

// The web engine names Shift+Tab "Unidentified" under GTK (whose key for it is ISO_Left_Tab), though its
// code still says Tab.
function keyName(event: KeyboardEvent): string {
  return event.key === 'Unidentified' && event.code === 'Tab' ? 'Tab' : event.key
}

// Payment's elements say what they are: a method row's head (data-payment="method", aria-expanded while
// its row is open), an amount field (data-payment="amount"), and its other buttons inside the summary.
function paymentTargetOf(target: EventTarget | null): PaymentTarget | null {
  if (!(target instanceof HTMLElement) || !target.closest('[data-pos="summary"]')) return null
  const role = target.dataset.payment
  if (role === 'amount') return 'amount'
  if (role === 'method') return target.getAttribute('aria-expanded') === 'true' ? 'open-row' : 'row'
  return target instanceof HTMLButtonElement || target instanceof HTMLInputElement ? 'control' : null
}

export function usePosKeys({ state, searchField, scan, escape, actions, keypad, paymentFocus }: PosKeyHandlers) {
  const reader = createScannerReader<ScanHold>({
    now: () => performance.now(),
    timers: browserTimers,
    onCommit: (code, hold) => {
      if (hold(code)) scan.commit(code)
    },
  })

  function keyInput(event: KeyboardEvent): KeyInput {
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
      inDialog: target instanceof Element && target.closest(MODAL) !== null,
      handled: event.defaultPrevented,
      paymentTarget: paymentTargetOf(target),
    }
  }

  const screenState = (): PosKeyState => ({ ...state(), dialogOpen: dialogOpen() })

  // Before the key reaches its element: a key the reader takes goes no further. Only watched keys reach a
  // field, so only they leave anything there to put back.
  function onKeyCapture(event: KeyboardEvent): void {
    const input = keyInput(event)
    const mode = scannerMode(screenState(), input)
    if (reader.offer(input, mode, mode === 'watch' || mode === 'guard' ? scan.hold(event.target) : nothingToPutBack)) {
      event.preventDefault()
      event.stopPropagation()
    }
  }

  function onKeyDown(event: KeyboardEvent): void {
    const routed = routeKey(keyInput(event), screenState())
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

  function listen(): void {
    window.addEventListener('keydown', onKeyCapture, true)
    window.addEventListener('keydown', onKeyDown)
  }

  onBeforeUnmount(() => {
    window.removeEventListener('keydown', onKeyCapture, true)
    window.removeEventListener('keydown', onKeyDown)
    reader.dispose()
  })

  return { listen }
}
