// The sales screen's two tabs: the products (cart, summary and catalog rail) and the shift's history.
// Coming back to the products reloads the stock levels, which sales and returns may have changed.
import { ref } from 'vue'
import type { SearchFocus } from './useSearchFocus'

export type PosTab = 'products' | 'history'

export function usePosTab(loadStockLevels: () => Promise<void>, focus: SearchFocus) {
  const tab = ref<PosTab>('products')

  // The search field is on the products tab only.
  focus.blockWhile(() => tab.value !== 'products')

  function chooseTab(next: PosTab): void {
    tab.value = next
    if (next === 'products') {
      void loadStockLevels()
      focus.focusSearch()
    }
  }

  return { tab, chooseTab }
}
