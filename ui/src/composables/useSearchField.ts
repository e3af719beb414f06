// The rail's search field as an input of the cart: a scan into it adds its product, a whole barcode typed
// into it adds the product at once (waiting for the end of a scan when it also begins a longer code; the
// rule is lib/searchBarcode's), and Enter adds the product the text names. Digits that name no product are
// said so and go, and so does a scan that ended in the field, so the next scan never joins them.
import { onBeforeUnmount } from 'vue'
import type { Product } from '../api/types'
import type { ScanHold } from '../lib/inputStack'
import { browserTimers, looksLikeBarcode } from '../lib/posKeyboard'
import { createSearchBarcode } from '../lib/searchBarcode'
import type { CartLines } from './useCartLines'
import type { PosCatalog } from './usePosCatalog'
import type { PosInput } from './usePosInput'
import type { SearchFocus } from './useSearchFocus'

export function useSearchField(
  catalog: PosCatalog,
  lines: CartLines,
  focus: SearchFocus,
  scanner: Pick<PosInput, 'notFound' | 'onTop' | 'scanInDoubt'>,
) {
  const fieldWatch = createSearchBarcode<Product>({
    timers: browserTimers,
    text: () => catalog.searchText.value,
    clear: () => {
      catalog.searchText.value = ''
    },
    scanInDoubt: scanner.scanInDoubt,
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
    fieldWatch.input()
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

  // What a burst of keys into the field answers the reader: a scan takes the field's text (whatever was
  // typed before it), and a burst that is typing after all is read as typed.
  function scanHold(): ScanHold {
    const hold: ScanHold = (burst) => fieldWatch.takeScan(burst.typed)
    hold.typing = fieldWatch.typed
    hold.ended = fieldWatch.typed
    return hold
  }

  onBeforeUnmount(() => fieldWatch.cancel())

  return { onSearchInput, onSearchEnter, clearSearch, scanHold }
}

export type SearchFieldInput = ReturnType<typeof useSearchField>
