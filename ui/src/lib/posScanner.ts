// The barcode scanner reader of the sales screen, which tells a scanner's fast key bursts from typing by
// their timing, and when the screen lets it read. Its clock and timers are injected.
import { SCANNER_COMMIT_PAUSE_MS, SCANNER_KEY_GAP_MS, type KeyInput, type PosKeyState, type Timers } from './posKeyboard'

// How the scanner reader treats a burst of keys. 'take': nothing that types is focused, so every character
// is kept from the page until the code ends. 'watch': the characters go where they are typed (a field, a
// button) and a burst is told a scan by its timing only once it ends; the field then gets back what it
// held. 'guard': watched where Enter types nothing but acts (an amount field or the keypad typed from the
// keyboard, where it completes the sale; a cart line's quantity, which it sets; a receipt, whose buttons it
// presses), so a shorter code is a scan too when its Enter comes as fast as its keys: no hand types two
// keys and Enter each within the scanner's gap, and a scan's Enter must never complete a sale, a short
// code never become a quantity nor go unread over a receipt.
export type ScanMode = 'take' | 'watch' | 'guard'

// A single key is no barcode.
export const SCANNER_MIN_CODE = 2
// Into a field, a burst is a scan only when it is as long as the shortest shop barcodes (EAN-8, UPC-E):
// no hand types eight keys each within the scanner's gap, and a quantity or an amount typed at a
// keyboard's own speed (a test's, a macro's) is seldom that long.
export const SCANNER_MIN_WATCHED_CODE = 8

// How the reader may read this key, or null when a scan cannot come now: never under a dialog, the sale
// detail, the parked carts or the age warning. Over a receipt (of the sale just finished, or reprinted from
// the history) and on the history tab a scan is for the cart, which it brings back; its keys are watched,
// so the buttons there keep Space and Enter from a hand. While a sale is being stored every key is taken: nothing may change the cart or an
// amount then, and a scan waits for the sale's outcome.
export function scannerMode(state: PosKeyState, key: KeyInput): ScanMode | null {
  if (key.inDialog || state.detailOpen || state.parkedOpen || state.ageWarningOpen || state.dialogOpen) return null
  if (state.receiptOpen || state.reprintOpen || !state.productsTab) return key.editable ? null : 'guard'
  if (state.submitting) return 'take'
  if ((state.paymentMode || state.keypadOpen) && (key.paymentTarget === 'amount' || !key.editable)) return 'guard'
  if (key.quantityField) return 'guard'
  if (key.scanField) return 'watch'
  if (key.editable) return null
  return 'take'
}

const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock'])

export interface ScannerReader<C> {
  // Answers whether the reader took the key (its default is then to be prevented and nobody else is to
  // see it). `context` is kept from the first key of a burst and handed back with its code.
  offer(key: KeyInput, mode: ScanMode | null, context: C): boolean
  // Drops the buffer and the pending commit.
  dispose(): void
}

export interface ScannerOptions<C> {
  now: () => number
  timers: Timers
  onCommit: (code: string, context: C) => void
}

export function createScannerReader<C>({ now, timers, onCommit }: ScannerOptions<C>): ScannerReader<C> {
  let buffer = ''
  let lastKeyTime = 0
  let timer: unknown = null
  let burstMode: ScanMode = 'take'
  let burstContext: C | null = null

  function stopTimer(): void {
    if (timer !== null) timers.clearTimeout(timer)
    timer = null
  }

  // No key but a modifier came since the last character of the buffer.
  let enterMayFollow = false

  const longEnough = () => buffer.length >= (burstMode === 'take' ? SCANNER_MIN_CODE : SCANNER_MIN_WATCHED_CODE)
  // An Enter straight after the code's last key and within the scanner's gap, where Enter would complete a
  // sale.
  const scannersEnter = (at: number) =>
    burstMode === 'guard' && enterMayFollow && buffer.length >= SCANNER_MIN_CODE && at - lastKeyTime <= SCANNER_KEY_GAP_MS

  function drop(): void {
    stopTimer()
    buffer = ''
    burstContext = null
  }

  // Whichever ends the code first, Enter or the pause, empties the buffer; the other then finds nothing.
  function commit(byEnter = false): void {
    const code = byEnter || longEnough() ? buffer.trim() : ''
    const context = burstContext as C
    drop()
    if (code !== '') onCommit(code, context)
  }

  return {
    offer(key, mode, context) {
      if (mode === null) return false
      if (key.key === 'Enter') {
        if (buffer === '') return false
        if (!longEnough() && !scannersEnter(key.timeStamp ?? now())) {
          drop()
          return false
        }
        commit(true)
        return true
      }
      if (key.key.length !== 1 || key.ctrlKey || key.metaKey || key.altKey) {
        // A key between the code and an Enter (F10, Tab, an arrow) is a person's; a scanner sends Shift for
        // capitals and nothing else.
        if (!MODIFIERS.has(key.key)) enterMayFollow = false
        return false
      }
      // A held key repeats; a scanner never does.
      if (key.repeat) {
        drop()
        return false
      }
      const at = key.timeStamp ?? now()
      // A burst that goes from a field to nothing focused starts again; one being taken stays taken while
      // it lasts, though the screen changes under it (a sale stored, its receipt shown).
      const modeChanged = mode !== burstMode && burstMode !== 'take'
      if (buffer !== '' && (at - lastKeyTime > SCANNER_KEY_GAP_MS || modeChanged)) buffer = ''
      if (buffer === '') {
        burstMode = mode
        burstContext = context
      }
      lastKeyTime = at
      buffer += key.key
      enterMayFollow = true
      stopTimer()
      timer = timers.setTimeout(() => commit(), SCANNER_COMMIT_PAUSE_MS)
      return burstMode === 'take'
    },
    dispose: drop,
  }
}
