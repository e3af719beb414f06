// Payment from the keyboard: where Tab, Shift+Tab and the arrows take the focus, and which row F9 opens.
import { describe, expect, it } from 'vitest'
import { keyboardPaymentMethod, paymentFocusTarget, type PaymentFocusAt, type PaymentFocusTarget, type PaymentMove } from './paymentFocus'

// Two method rows, the first open: head 0, field, fill total, head 1, Cancel, Complete (six controls).
const at = (control: number, row: number, onHead: boolean, extra: Partial<PaymentFocusAt> = {}): PaymentFocusAt => ({
  control,
  controls: 6,
  row,
  onHead,
  rows: 2,
  ...extra,
})

describe('moving the focus through payment', () => {
  it.each<[string, PaymentMove, PaymentFocusAt, PaymentFocusTarget]>([
    ['Tab from the amount field to its fill-total button', 'next', at(1, 0, false), { control: 2 }],
    ['Tab from the last control comes round to the first', 'next', at(5, -1, false), { control: 0 }],
    ['Shift+Tab from the first control goes round to the last', 'previous', at(0, 0, true), { control: 5 }],
    ['Tab from outside the payment (the page itself) starts at its first control', 'next', at(-1, -1, false), { control: 0 }],
    ['Shift+Tab from outside starts at its last', 'previous', at(-1, -1, false), { control: 5 }],
    ['Tab with nothing to focus', 'next', at(-1, -1, false, { controls: 0, rows: 0 }), null],
    ['down from a row’s head to the next row', 'row-next', at(0, 0, true), { row: 1 }],
    ['down from the open row’s field to the next row', 'row-next', at(1, 0, false), { row: 1 }],
    ['down on the last row stays there', 'row-next', at(3, 1, true), { row: 1 }],
    ['up from a row’s head to the row above', 'row-previous', at(3, 1, true), { row: 0 }],
    ['up from the open row’s field to its own head', 'row-previous', at(1, 0, false), { row: 0 }],
    ['up on the first row’s head stays there', 'row-previous', at(0, 0, true), { row: 0 }],
    ['down from Complete, outside the rows, to the first row', 'row-next', at(5, -1, false), { row: 0 }],
    ['up from outside the rows to the last row', 'row-previous', at(-1, -1, false), { row: 1 }],
    ['arrows with no method rows', 'row-next', at(0, -1, false, { rows: 0 }), null],
  ])('%s', (_name, move, where, expected) => {
    expect(paymentFocusTarget(move, where)).toEqual(expected)
  })
})

describe('the row F9 opens', () => {
  const card = { id: 'card', is_cash: false }
  const cash = { id: 'cash', is_cash: true }
  const till = { id: 'till', is_cash: true }
  it.each<[string, { id: string; is_cash: boolean }[], string | null]>([
    ['the first cash method, after a card method', [card, cash, till], 'cash'],
    ['the first of two cash methods', [till, cash], 'till'],
    ['no cash method: the first method', [card], 'card'],
    ['no method at all', [], null],
  ])('%s', (_name, methods, expected) => {
    expect(keyboardPaymentMethod(methods)).toBe(expected)
  })
})
