// The inventory screen's lists: the products with their current stock (and the units and categories their
// form offers), the goods receipts and the write-offs, each with its loading flag, and the text of a failed
// load for the screen's error banner. Only the answer of each list's latest request is kept; a failed load
// keeps the list as it was.
import { computed, ref, shallowRef } from 'vue'
import { catalogApi } from '../api/catalog'
import { inventoryApi } from '../api/inventory'
import { shownError, type ShownError } from '../api/invoke'
import type { Category, ListedReceipt, StockLevel, Unit, WriteOff } from '../api/types'
import { latestLoad } from '../lib/backofficeCalls'
import { withStock, type ProductRow } from '../lib/inventory'

export function useInventoryLists() {
  // Thousands of rows: replaced whole, never made deeply reactive.
  const products = shallowRef<ProductRow[]>([])
  const units = ref<Unit[]>([])
  const categories = ref<Category[]>([])
  const receipts = ref<ListedReceipt[]>([])
  const writeoffs = ref<WriteOff[]>([])
  const loadingProducts = ref(false)
  const loadingReceipts = ref(false)
  const loadingWriteoffs = ref(false)
  const errorBanner = ref<ShownError | null>(null)

  function failedLoad(what: string): (e: unknown) => void {
    return (e) => {
      console.error(`[Inventory] ${what} error`, e)
      errorBanner.value = shownError(e)
    }
  }

  const loadProducts = latestLoad(
    () =>
      Promise.all([catalogApi.getProducts(), inventoryApi.getAllStockLevels(), catalogApi.getUnits(), catalogApi.getCategories()]),
    {
      busy: (on) => (loadingProducts.value = on),
      loaded: ([p, levels, u, c]) => {
        products.value = withStock(p, levels)
        units.value = u
        categories.value = c
      },
      failed: failedLoad('loadProducts'),
    },
  )

  const loadReceipts = latestLoad(() => inventoryApi.listReceipts(), {
    busy: (on) => (loadingReceipts.value = on),
    loaded: (list) => (receipts.value = list),
    failed: failedLoad('loadReceipts'),
  })

  const loadWriteoffs = latestLoad(() => inventoryApi.listWriteoffs(), {
    busy: (on) => (loadingWriteoffs.value = on),
    loaded: (list) => (writeoffs.value = list),
    failed: failedLoad('loadWriteoffs'),
  })

  function loadAll(): void {
    void loadProducts()
    void loadReceipts()
    void loadWriteoffs()
  }

  // What the write-off form may write off: every product row with its stock and cost.
  const writeoffStock = computed<StockLevel[]>(() =>
    products.value.map((p) => ({
      product_id: p.id,
      product_name: p.name,
      barcode: p.barcode,
      unit_name: p.unit_name,
      current_stock: p.current_stock,
      avg_cost: p.avg_cost,
    })),
  )

  return {
    products,
    units,
    categories,
    receipts,
    writeoffs,
    loadingProducts,
    loadingReceipts,
    loadingWriteoffs,
    errorBanner,
    writeoffStock,
    loadProducts,
    loadReceipts,
    loadWriteoffs,
    loadAll,
  }
}
