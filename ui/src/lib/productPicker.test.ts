import { describe, expect, it } from 'vitest'
import { enterChoice, pickerKey, restoredQuery, type PickerProduct, type PickerState } from './productPicker'

const products: PickerProduct[] = [
  { id: 'a', name: 'Молоко 4870012', barcode: '48700123', unit_name: 'шт' },
  { id: 'b', name: 'Кефир', barcode: '4870012', unit_name: 'шт' },
  { id: 'c', name: 'Хлеб', barcode: null, unit_name: 'шт' },
  { id: 'd', name: 'Хлебцы', barcode: '777', unit_name: 'уп' },
]
const state = (query: string, open = true, highlight = -1): PickerState => ({ query, open, highlight })

describe('Enter in the picker', () => {
  // [case, state, chosen id or null]
  const cases: [string, PickerState, string | null][] = [
    ['an exact barcode beats partial matches of names and barcodes', state('4870012'), 'b'],
    ['the exact barcode also with the list closed and blanks around', state(' 4870012 ', false), 'b'],
    ['the highlighted entry beats the barcode', state('4870012', true, 0), 'a'],
    ['the only match', state('кеф'), 'b'],
    ['several matches and no barcode: nothing', state('хлеб'), null],
    ['no match: nothing', state('сыр'), null],
    ['empty query, nothing highlighted: nothing', state(''), null],
  ]
  it.each(cases)('%s', (_name, s, id) => {
    expect(enterChoice(products, s)?.id ?? null).toBe(id)
    const outcome = pickerKey(products, s, 'Enter')
    expect(outcome.consumed).toBe(true)
    expect(outcome.chosen?.id ?? null).toBe(id)
    if (id) expect(outcome.state).toEqual({ query: products.find((p) => p.id === id)!.name, open: false, highlight: -1 })
  })
})

describe('the other keys', () => {
  // [case, state, key, state after, consumed]
  const cases: [string, PickerState, string, PickerState, boolean][] = [
    ['any key opens a closed list and still types', state('хл', false), 'x', state('хл', true), false],
    ['an arrow opens a closed list only', state('хл', false, -1), 'ArrowDown', state('хл', true, -1), false],
    ['down moves the highlight', state('хлеб', true, -1), 'ArrowDown', state('хлеб', true, 0), true],
    ['down stops at the last entry', state('хлеб', true, 1), 'ArrowDown', state('хлеб', true, 1), true],
    ['up stops at none', state('хлеб', true, -1), 'ArrowUp', state('хлеб', true, -1), true],
    ['up moves the highlight', state('хлеб', true, 1), 'ArrowUp', state('хлеб', true, 0), true],
    ['Escape closes', state('хлеб', true, 1), 'Escape', state('хлеб', false, 1), false],
  ]
  it.each(cases)('%s', (_name, before, key, after, consumed) => {
    const outcome = pickerKey(products, before, key)
    expect(outcome.state).toEqual(after)
    expect(outcome.consumed).toBe(consumed)
    expect(outcome.chosen).toBeNull()
  })
})

describe('leaving the field', () => {
  const cases: [string, string, string][] = [
    ['restores the chosen name over what was typed', 'c', 'Хлеб'],
    ['empties it when nothing is chosen', '', ''],
    ['empties it for an id not in the list', 'zz', ''],
  ]
  it.each(cases)('%s', (_name, chosen, query) => {
    expect(restoredQuery(products, chosen)).toBe(query)
  })
})
