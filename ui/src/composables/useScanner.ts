// The barcode scanner on the sales screen: the reader that tells a scanner's fast key bursts from typing,
// what a finished code does (the product it names goes into the cart), and the feedback the header's
// scanner pill shows for a while after each code.
import { onBeforeUnmount, ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { intlLocale } from '../i18n'
import {
  browserTimers,
  createScannerReader,
  createTimedMessage,
  SCANNER_FEEDBACK_MS,
  type KeyInput,
} from '../lib/posKeyboard'
import { displayQuantity } from '../lib/quantity'
import type { CartLines } from './useCartLines'
import type { PosCatalog } from './usePosCatalog'

export interface ScannerFeedback {
  kind: 'success' | 'error'
  text: string
  // The code the text names, which the pill never cuts.
  code?: string
}

export function useScanner(catalog: PosCatalog, lines: CartLines) {
  const { t, locale } = useI18n()
  const scannerFeedback = ref<ScannerFeedback | null>(null)
  const feedback = createTimedMessage<ScannerFeedback>(browserTimers, SCANNER_FEEDBACK_MS, (value) => {
    scannerFeedback.value = value
  })

  // A refused addition says why in the error banner, not in the pill.
  function commitCode(code: string): void {
    const product = catalog.byBarcode(code)
    if (!product) {
      feedback.set({ kind: 'error', text: t('pos.scanner.not_found', { barcode: code }), code })
      return
    }
    if (!lines.addProduct(product, true)) return
    const qty = displayQuantity(lines.quantityInCart(product.id), intlLocale(locale.value))
    feedback.set({ kind: 'success', text: t('pos.scanner.scanned', { name: product.name, qty }) })
  }

  const reader = createScannerReader({ now: () => performance.now(), timers: browserTimers, onCommit: commitCode })

  // Whether the reader took the key (only when the screen lets the scanner read at all).
  function offer(input: KeyInput, accepts: boolean): boolean {
    return reader.offer(input, accepts)
  }

  onBeforeUnmount(() => {
    reader.dispose()
    feedback.dispose()
  })

  return { scannerFeedback, offer }
}

export type Scanner = ReturnType<typeof useScanner>
