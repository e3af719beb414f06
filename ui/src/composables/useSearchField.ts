// The rail's search field as an input of the cart: a whole barcode typed or scanned into it adds the
// product at once (waiting for the end of a scan when it also begins a longer code), and Enter adds the
// product the text names.
import { onBeforeUnmount } from 'vue'
import type { Product } from '../api/types'
import { browserTimers, createBarcodeFieldWatch } from '../lib/posKeyboard'
import type { CartLines } from './useCartLines'
import type { PosCatalog } from './usePosCatalog'
import type { SearchFocus } from './useSearchFocus'

export function useSearchField(catalog: PosCatalog, lines: CartLines, focus: SearchFocus) {
  const fieldWatch = createBarcodeFieldWatch<Product>({
    timers: browserTimers,
    exact: (text) => catalog.byBarcode(text),
    prefix: (text) => catalog.beginsBarcode(text),
    add: (product) => {
      lines.addProduct(product)
      catalog.searchText.value = ''
    },
  })

  function onSearchInput(text: string): void {
    catalog.searchText.value = text
    fieldWatch.input(text)
  }

  // A refused addition keeps the text.
  function onSearchEnter(): void {
    fieldWatch.cancel()
    const product = catalog.resolveSearch()
    if (product && lines.addProduct(product)) {
      catalog.searchText.value = ''
      focus.focusSearch()
    }
  }

  onBeforeUnmount(() => fieldWatch.cancel())

  return { onSearchInput, onSearchEnter }
}
