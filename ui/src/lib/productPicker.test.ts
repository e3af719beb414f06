import { describe, expect, it } from 'vitest'
import { enterChoice, pickerKey, restoredQuery, type PickerProduct, type PickerState } from './productPicker'
import { scrollToShow } from './rowWindow'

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
    ['Escape closes the list and goes no further', state('хлеб', true, 1), 'Escape', state('хлеб', false, 1), true],
    ['Escape on a closed list is left to the form', state('хлеб', false, -1), 'Escape', state('хлеб', false, -1), false],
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

describe('the highlighted entry of a long list is scrolled into view', () => {
  // Rows of 34 px in a view of 220 px: rows 0..5 wholly in view from the top, row 6 cut.
  // [case, scrollTop, index, new scrollTop]
  const cases: [string, number, number, number][] = [
    ['a row in view stays where it is', 0, 3, 0],
    ['the row cut at the bottom comes up to the bottom edge', 0, 6, 6 * 34 + 34 - 220],
    ['a row far below, reached by holding the arrow key', 0, 9999, 9999 * 34 + 34 - 220],
    ['a row above the view goes to the top edge', 3400, 2, 68],
    ['no highlight leaves the list alone', 500, -1, 500],
  ]
  it.each(cases)('%s', (_name, top, index, next) => {
    expect(scrollToShow(top, 220, 34, index)).toBe(next)
  })
})
