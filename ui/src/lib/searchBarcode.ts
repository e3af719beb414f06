// The search field's one barcode rule. A scan into the field is the scanner reader's to tell (lib/posScanner,
// by pace): while a burst of keys may still be one, the field's text adds nothing, so no head of a code
// is taken for a code; a scan then takes the field's text, whatever was typed before it, and its code is
// read alone. Text that is no scan (typed by hand, pasted) adds the product as soon as it is a whole
// barcode; when that barcode also begins a longer one, a scan may still be arriving, so the addition
// waits for the pause that ends a scan, and any further input in the meantime calls it off.
import type { Timers } from './posKeyboard'
import { SCANNER_COMMIT_PAUSE_MS } from './scanPace'

export interface SearchBarcodeOptions<P> {
  timers: Timers
  // The field's text now.
  text: () => string
  // Empties the field.
  clear: () => void
  // Whether a burst of keys that may still be a scan is under way.
  scanInDoubt: () => boolean
  // The product whose barcode the text is, or null.
  exact: (text: string) => P | null
  // Whether a longer barcode begins with the text.
  prefix: (text: string) => boolean
  add: (product: P) => void
}

export interface SearchBarcode {
  // The field's text changed.
  input(): void
  // A scan ended in the field, its keys having typed `typed`: the field is emptied for the scan's own code
  // to be read. False when the field no longer ends with what they typed (it added the code already, or
  // its text was changed since): the scan is then not read.
  takeScan(typed: string): boolean
  // The burst going into the field is typing after all, or it ended as typing: its text is read as typed.
  typed(): void
  cancel(): void
}

export function createSearchBarcode<P>(options: SearchBarcodeOptions<P>): SearchBarcode {
  const { timers, text, exact, prefix, add } = options
  let timer: unknown = null
  const cancel = () => {
    if (timer !== null) timers.clearTimeout(timer)
    timer = null
  }

  function check(): void {
    cancel()
    const now = text()
    if (now.trim() === '') return
    const product = exact(now)
    if (product === null) return
    if (!prefix(now)) {
      add(product)
      return
    }
    timer = timers.setTimeout(() => {
      timer = null
      add(product)
    }, SCANNER_COMMIT_PAUSE_MS)
  }

  return {
    input() {
      cancel()
      if (!options.scanInDoubt()) check()
    },
    takeScan(typed) {
      cancel()
      if (!text().trimEnd().endsWith(typed.trim())) return false
      options.clear()
      return true
    },
    typed: check,
    cancel,
  }
}
