// The sales screen's catalog: every product and the active payment methods, loaded once when the screen
// starts, and the rail's search over them (text, category chip, in-stock first), of which the rail shows
// the first rows. The catalog is thousands of plain records read many times a keystroke; it is never
// mutated in place.
import { computed, ref, shallowRef, type Ref } from 'vue'
import { catalogApi } from '../api/catalog'
import { errorDetail } from '../api/invoke'
import type { PaymentMethod, Product } from '../api/types'
import {
  ALL_CATEGORIES,
  categoryChips,
  findByBarcode,
  isBarcodePrefix,
  matchProducts,
  prepareCatalog,
  resolveProduct,
} from '../lib/catalogSearch'
import { failurePart } from '../lib/posNotice'
import type { PosNotices } from './usePosNotices'

const RAIL_ROWS = 240

export function usePosCatalog(numberLocale: Ref<string>, outOfStock: Ref<ReadonlySet<string>>, notices: PosNotices) {
  const products = shallowRef<Product[]>([])
  const paymentMethods = shallowRef<PaymentMethod[]>([])
  const searchText = ref('')
  const category = ref(ALL_CATEGORIES)

  const prepared = computed(() => prepareCatalog(products.value, numberLocale.value))
  const productsById = computed(() => new Map(products.value.map((p) => [p.id, p])))
  const categories = computed(() => categoryChips(products.value))
  const matches = computed(() =>
    matchProducts(prepared.value, { search: searchText.value, category: category.value, outOfStock: outOfStock.value }),
  )
  const railRows = computed(() => matches.value.slice(0, RAIL_ROWS))

  async function loadCatalog(): Promise<void> {
    try {
      const [allProducts, methods] = await Promise.all([catalogApi.getProducts(), catalogApi.getPaymentMethods()])
      products.value = allProducts
      paymentMethods.value = methods.filter((m) => m.is_active)
    } catch (error) {
      notices.showError([failurePart(error)], errorDetail(error))
    }
  }

  // The active product whose barcode is the code, whatever its case.
  function byBarcode(code: string): Product | null {
    return findByBarcode(prepared.value, code)
  }

  function beginsBarcode(text: string): boolean {
    return isBarcodePrefix(prepared.value, text)
  }

  // The product the search text names: its barcode, or the one match left.
  function resolveSearch(): Product | null {
    return resolveProduct(prepared.value, searchText.value, matches.value)
  }

  return {
    products,
    paymentMethods,
    productsById,
    categories,
    searchText,
    category,
    matches,
    railRows,
    loadCatalog,
    byBarcode,
    beginsBarcode,
    resolveSearch,
  }
}

export type PosCatalog = ReturnType<typeof usePosCatalog>
