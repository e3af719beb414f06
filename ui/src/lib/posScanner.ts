// The barcode scanner reader, which tells a scanner's fast key bursts from typing by their pace alone, and
// when the sales screen lets it read. Its clock and timers are injected; the input stack (lib/inputStack)
// feeds it every key before any field sees it.
import { SCANNER_COMMIT_PAUSE_MS, SCANNER_KEY_GAP_MS, type KeyInput, type PosKeyState, type Timers } from './posKeyboard'

// How the reader treats a burst of keys. 'take': nothing that types is focused, so every character is kept
// from the page until the code ends, and a code is the keys within the reader's own gap, ended by Enter or
// the pause (a person's keys then go nowhere else anyway). 'watch' and 'guard': the characters go where
// they are typed (a field, a button) and a burst is told a scan only once it ends, and only by its pace:
// every gap within the scan pace and an Enter as quick; the place then gets back what it held. 'watch' is
// the search field's, where a scanner that sends no Enter ends its code with the pause after enough keys
// at the scan pace; 'guard' is where a number is typed or Enter acts (a quantity, an amount, the keypad, a
// dialog's field or button), where only a scan's Enter ends a scan and a typist always wins.
export type ScanMode = 'take' | 'watch' | 'guard'

// The scan pace: a burst into a field is a scan only when every gap between its keys, and the one before
// its Enter, is this or less. A scanner sends a key every 10-20 ms and a hand on the numpad one every
// 50-70 ms at its quickest; 40 ms lies in the middle, so a scanner slowed by a loaded machine to twice its
// pace is still read, and a hand that hurries by a fifth is still typing. A typist's roll-over (two keys
// pressed almost together) is one quick gap among slow ones, so the burst stays typing.
export const SCAN_PACE_MS = 40

// A single key is no barcode.
export const SCANNER_MIN_CODE = 2
// In the search field, a scanner that sends no Enter ends its code with the pause: a burst is then a scan
// once it holds this many keys at the scan pace. A roll-over joins two keys, now and then three; no hand
// types four keys each within the scan pace of the last.
export const SCANNER_MIN_PAUSED_CODE = 4

// How the reader may read this key on the sales screen, or null when a scan cannot come now: a key aimed
// into a modal dialog over the page keeps its keys. Over a receipt (of the sale just finished, or
// reprinted from the history) and on the history tab a scan is for the cart, which it brings back; its
// keys are watched, so the buttons there keep Space and Enter from a hand. While a sale is being stored
// every key is taken: nothing may change the cart or an amount then, and a scan waits for the sale's
// outcome. Dialogs and panels over the screen are layers of their own and answer scans themselves.
export function scannerMode(state: PosKeyState, key: KeyInput): ScanMode | null {
  if (key.inDialog) return null
  if (state.receiptOpen || state.reprintOpen || !state.productsTab) return key.editable ? null : 'guard'
  if (state.submitting) return 'take'
  if ((state.paymentMode || state.keypadOpen) && (key.paymentTarget === 'amount' || !key.editable)) return 'guard'
  if (key.quantityField) return 'guard'
  if (key.scanField) return 'watch'
  if (key.editable) return null
  return 'take'
}

const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock'])

// What the reader needs of a key event.
export interface ReaderKey {
  key: string
  ctrlKey: boolean
  metaKey: boolean
  altKey: boolean
  repeat: boolean
  // The event's time stamp in ms, null when it has none.
  timeStamp: number | null
}

export interface ScannerReader<C> {
  // Answers whether the reader took the key (its default is then to be prevented and nobody else is to
  // see it). `context` is kept from the first key of a burst and handed back with its code.
  offer(key: ReaderKey, mode: ScanMode | null, context: () => C): boolean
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
  // No key but a modifier came since the last character of the buffer.
  let enterMayFollow = false

  function stopTimer(): void {
    if (timer !== null) timers.clearTimeout(timer)
    timer = null
  }

  const gapLimit = (mode: ScanMode) => (mode === 'take' ? SCANNER_KEY_GAP_MS : SCAN_PACE_MS)
  // How many keys the pause needs to end a code; none ends one where only a scan's Enter does.
  const pausedCodeLength = () =>
    burstMode === 'take' ? SCANNER_MIN_CODE : burstMode === 'watch' ? SCANNER_MIN_PAUSED_CODE : Infinity
  // A watched burst's Enter is a scanner's when it follows the code's last key at the scan pace.
  const scannersEnter = (at: number) =>
    burstMode === 'take' || (enterMayFollow && at - lastKeyTime <= SCAN_PACE_MS)

  function drop(): void {
    stopTimer()
    buffer = ''
    burstContext = null
  }

  // Whichever ends the code first, Enter or the pause, empties the buffer; the other then finds nothing.
  function commit(byEnter: boolean): void {
    const code = byEnter || buffer.length >= pausedCodeLength() ? buffer.trim() : ''
    const context = burstContext as C
    drop()
    if (code !== '') onCommit(code, context)
  }

  return {
    offer(key, mode, context) {
      if (mode === null) return false
      const at = key.timeStamp ?? now()
      if (key.key === 'Enter') {
        if (buffer === '') return false
        if (buffer.length < SCANNER_MIN_CODE || !scannersEnter(at)) {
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
      // A burst that goes from a field to nothing focused starts again; one being taken stays taken while
      // it lasts, though the screen changes under it (a sale stored, its receipt shown). A gap slower than
      // the burst's pace starts a new burst at this key.
      const modeChanged = mode !== burstMode && burstMode !== 'take'
      if (buffer !== '' && (at - lastKeyTime > gapLimit(burstMode) || modeChanged)) buffer = ''
      if (buffer === '') {
        burstMode = mode
        burstContext = context()
      }
      lastKeyTime = at
      buffer += key.key
      enterMayFollow = true
      stopTimer()
      timer = timers.setTimeout(() => commit(false), SCANNER_COMMIT_PAUSE_MS)
      return burstMode === 'take'
    },
    dispose: drop,
  }
}
