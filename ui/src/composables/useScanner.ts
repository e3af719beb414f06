// The barcode scanner on the sales screen: what a finished code does (the product it names goes into the
// cart) and the feedback the header's scanner pill shows for a while after each code. The reader that
// tells a scanner's bursts from typing is the key listener's (usePosKeys).
import { onBeforeUnmount, ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { intlLocale } from '../i18n'
import { browserTimers, createTimedMessage, SCANNER_FEEDBACK_MS } from '../lib/posKeyboard'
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

  function notFound(code: string): void {
    feedback.set({ kind: 'error', text: t('pos.scanner.not_found', { barcode: code }), code })
  }

  // A refused addition says why in the error banner, not in the pill.
  function commitCode(code: string): void {
    const product = catalog.byBarcode(code)
    if (!product) {
      notFound(code)
      return
    }
    if (!lines.addProduct(product, true)) return
    const qty = displayQuantity(lines.quantityInCart(product.id), intlLocale(locale.value))
    feedback.set({ kind: 'success', text: t('pos.scanner.scanned', { name: product.name, qty }) })
  }

  onBeforeUnmount(() => feedback.dispose())

  return { scannerFeedback, notFound, commitCode }
}

export type Scanner = ReturnType<typeof useScanner>
