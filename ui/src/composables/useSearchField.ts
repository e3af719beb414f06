// The rail's search field as an input of the cart: a whole barcode typed or scanned into it adds the
// product at once (waiting for the end of a scan when it also begins a longer code), and Enter adds the
// product the text names. Digits that name no product are said so and go, and so does a scan that ended
// in the field, so the next scan never joins them.
import { onBeforeUnmount } from 'vue'
import type { Product } from '../api/types'
import { browserTimers, createBarcodeFieldWatch, looksLikeBarcode } from '../lib/posKeyboard'
import type { CartLines } from './useCartLines'
import type { PosCatalog } from './usePosCatalog'
import type { PosInput } from './usePosInput'
import type { SearchFocus } from './useSearchFocus'

export function useSearchField(catalog: PosCatalog, lines: CartLines, focus: SearchFocus, scanner: Pick<PosInput, 'notFound' | 'onTop'>) {
  const fieldWatch = createBarcodeFieldWatch<Product>({
    timers: browserTimers,
    exact: (text) => catalog.byBarcode(text),
    prefix: (text) => catalog.beginsBarcode(text),
    // Nothing goes into the cart behind a dialog or a panel, though the field behind it still had the
    // focus when its keys came.
    add: (product) => {
      if (!scanner.onTop()) return
      lines.addProduct(product)
      catalog.searchText.value = ''
    },
  })

  function onSearchInput(text: string): void {
    catalog.searchText.value = text
    fieldWatch.input(text)
  }

  function clearSearch(): void {
    fieldWatch.cancel()
    catalog.searchText.value = ''
  }

  // A refused addition keeps the text.
  function onSearchEnter(): void {
    fieldWatch.cancel()
    const product = catalog.resolveSearch()
    if (product) {
      if (lines.addProduct(product)) {
        catalog.searchText.value = ''
        focus.focusSearch()
      }
      return
    }
    const text = catalog.searchText.value.trim()
    if (looksLikeBarcode(text)) {
      scanner.notFound(text)
      catalog.searchText.value = ''
    }
  }

  // A scan ended in the field: the field is emptied for the scan's own code to be read, whatever was typed
  // before it. False when the code is no longer there: the field took it already (a whole barcode adds as
  // it is typed), or its text was changed since.
  function takeScan(code: string): boolean {
    if (!catalog.searchText.value.trimEnd().endsWith(code)) return false
    clearSearch()
    return true
  }

  onBeforeUnmount(() => fieldWatch.cancel())

  return { onSearchInput, onSearchEnter, clearSearch, takeScan }
}

export type SearchFieldInput = ReturnType<typeof useSearchField>
