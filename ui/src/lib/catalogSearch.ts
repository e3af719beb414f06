// Finding products on the sales screen: the search text, the category chip and the stock order over the
// whole catalog on every keystroke, and resolving a typed or scanned text to one product. The catalog is
// prepared once per load (lower-cased names and barcodes, a name rank from one cached collator), so a
// keystroke costs one pass of substring tests and an integer sort, never a locale comparison.
import type { Product } from '../api/types'

export interface CatalogEntry {
  product: Product
  name: string
  barcode: string
  // Position in the catalog sorted by name with the language's collator.
  nameRank: number
  // Position in the catalog as received.
  order: number
}

export interface PreparedCatalog {
  // Active products only, in the order received.
  active: CatalogEntry[]
  // Lower-cased barcode → first active product with it.
  byBarcode: Map<string, CatalogEntry>
}

export interface CategoryChip {
  id: string
  name: string
}

export interface MatchQuery {
  search: string
  // "all" or a category id.
  category: string
  outOfStock: ReadonlySet<string>
}

export const ALL_CATEGORIES = 'all'

const collators = new Map<string, Intl.Collator>()

export function collatorFor(locale: string): Intl.Collator {
  let collator = collators.get(locale)
  if (!collator) {
    collator = new Intl.Collator(locale)
    collators.set(locale, collator)
  }
  return collator
}

export function prepareCatalog(products: readonly Product[], locale: string): PreparedCatalog {
  const active: CatalogEntry[] = []
  for (const product of products) {
    if (!product.is_active) continue
    active.push({
      product,
      name: product.name.toLowerCase(),
      barcode: (product.barcode ?? '').toLowerCase(),
      nameRank: 0,
      order: active.length,
    })
  }
  const collator = collatorFor(locale)
  const byName = [...active].sort((a, b) => collator.compare(a.product.name, b.product.name) || a.order - b.order)
  byName.forEach((entry, rank) => (entry.nameRank = rank))
  const byBarcode = new Map<string, CatalogEntry>()
  for (const entry of active) {
    if (entry.barcode !== '' && !byBarcode.has(entry.barcode)) byBarcode.set(entry.barcode, entry)
  }
  return { active, byBarcode }
}

// One chip per category of the active products, at the place it is first seen.
export function categoryChips(products: readonly Product[]): CategoryChip[] {
  const seen = new Set<string>()
  const chips: CategoryChip[] = []
  for (const product of products) {
    if (!product.is_active || !product.category_id || !product.category_name) continue
    if (seen.has(product.category_id)) continue
    seen.add(product.category_id)
    chips.push({ id: product.category_id, name: product.category_name })
  }
  return chips
}

// Goods in stock first, the best sellers on top (ties keep the received order); then the goods the shop
// does not have, by name.
export function matchProducts(catalog: PreparedCatalog, query: MatchQuery): Product[] {
  const needle = query.search.trim().toLowerCase()
  const inStock: CatalogEntry[] = []
  const outOfStock: CatalogEntry[] = []
  for (const entry of catalog.active) {
    if (query.category !== ALL_CATEGORIES && entry.product.category_id !== query.category) continue
    if (needle !== '' && !entry.name.includes(needle) && !entry.barcode.includes(needle)) continue
    if (query.outOfStock.has(entry.product.id)) outOfStock.push(entry)
    else inStock.push(entry)
  }
  inStock.sort((a, b) => b.product.sales_count - a.product.sales_count || a.order - b.order)
  outOfStock.sort((a, b) => a.nameRank - b.nameRank)
  const result: Product[] = new Array(inStock.length + outOfStock.length)
  let i = 0
  for (const entry of inStock) result[i++] = entry.product
  for (const entry of outOfStock) result[i++] = entry.product
  return result
}

// The active product whose barcode equals the text, ignoring case and surrounding blanks.
export function findByBarcode(catalog: PreparedCatalog, text: string): Product | null {
  const code = text.trim().toLowerCase()
  if (code === '') return null
  return catalog.byBarcode.get(code)?.product ?? null
}

// Whether another active product's barcode begins with this code: a scan that is still arriving may
// be on its way to that longer code.
export function isBarcodePrefix(catalog: PreparedCatalog, text: string): boolean {
  const code = text.trim().toLowerCase()
  if (code === '') return false
  for (const entry of catalog.active) {
    if (entry.barcode.length > code.length && entry.barcode.startsWith(code)) return true
  }
  return false
}

// The one product a text stands for: an exact barcode, else the single match of the search.
export function resolveProduct(catalog: PreparedCatalog, text: string, matches: readonly Product[]): Product | null {
  if (text.trim() === '') return null
  return findByBarcode(catalog, text) ?? (matches.length === 1 ? matches[0] : null)
}

export interface RowWindow {
  start: number
  end: number
  padTop: number
  padBottom: number
}

// The rows of a list of fixed-height rows that a viewport shows at a scroll offset, with `overscan` more
// on each side, and the space the rows outside it take, so the list scrolls as if all were there.
export function visibleWindow(scrollTop: number, viewport: number, rowHeight: number, count: number, overscan: number): RowWindow {
  const first = Math.max(0, Math.min(count, Math.floor(Math.max(0, scrollTop) / rowHeight)) - overscan)
  const last = Math.min(count, Math.ceil((Math.max(0, scrollTop) + Math.max(0, viewport)) / rowHeight) + overscan)
  const end = Math.max(first, last)
  return { start: first, end, padTop: first * rowHeight, padBottom: (count - end) * rowHeight }
}
