// The product picker's matching and keys as plain functions over its state, so the component only wires
// events to them. A scanner types a barcode and Enter, so Enter on an exact barcode wins over any partial
// match.
import { filterProducts } from './inventory'

export interface PickerProduct {
  id: string
  name: string
  barcode: string | null
  unit_name: string
}

export interface PickerState {
  query: string
  open: boolean
  // −1 when no entry is highlighted.
  highlight: number
}

export function pickerMatches<T extends PickerProduct>(products: readonly T[], query: string): T[] {
  return filterProducts(products, query)
}

// Enter's choice: the highlighted entry, else the first exact barcode, else the only match, else none.
export function enterChoice<T extends PickerProduct>(products: readonly T[], state: PickerState): T | null {
  const matches = pickerMatches(products, state.query)
  if (state.highlight >= 0 && state.highlight < matches.length) return matches[state.highlight]
  const code = state.query.trim().toLowerCase()
  if (code !== '') {
    const exact = products.find((p) => (p.barcode ?? '').toLowerCase() === code)
    if (exact) return exact
  }
  return matches.length === 1 ? matches[0] : null
}

export interface KeyOutcome<T> {
  state: PickerState
  // Set when the key chose a product.
  chosen: T | null
  // The key is the picker's and must not reach the page (nor type into the field).
  consumed: boolean
  // The highlighted entry moved and should be scrolled into view.
  scroll: boolean
}

export function pickerKey<T extends PickerProduct>(products: readonly T[], state: PickerState, key: string): KeyOutcome<T> {
  const none = { chosen: null, consumed: false, scroll: false }
  if (key === 'Enter') {
    const chosen = enterChoice(products, state)
    return { state: chosen ? chose(chosen) : state, chosen, consumed: true, scroll: false }
  }
  // Escape closes an open list and goes no further, so the form around the picker stays open; with the
  // list closed it is the form's.
  if (key === 'Escape') return state.open ? { ...none, state: { ...state, open: false }, consumed: true } : { ...none, state }
  if (!state.open) return { ...none, state: { ...state, open: true } }
  const count = pickerMatches(products, state.query).length
  if (key === 'ArrowDown')
    return { ...none, state: { ...state, highlight: Math.min(state.highlight + 1, count - 1) }, consumed: true, scroll: true }
  if (key === 'ArrowUp')
    return { ...none, state: { ...state, highlight: Math.max(state.highlight - 1, -1) }, consumed: true, scroll: true }
  return { ...none, state }
}

// The state after choosing: the field shows the product's name and the list closes.
export function chose(product: PickerProduct): PickerState {
  return { query: product.name, open: false, highlight: -1 }
}

// Leaving the field drops what was typed but not chosen.
export function restoredQuery(products: readonly PickerProduct[], chosenId: string): string {
  if (chosenId === '') return ''
  return products.find((p) => p.id === chosenId)?.name ?? ''
}
