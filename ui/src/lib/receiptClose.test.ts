import { describe, expect, it } from 'vitest'
import { receiptClose, type ReceiptClose, type ReceiptCloseState } from './receiptClose'

describe('closing a receipt', () => {
  const cases: [string, ReceiptCloseState, ReceiptClose][] = [
    ['the finished sale’s receipt over the emptied cart readies the next one', { reprintOpen: false, cartEmpty: true }, 'ready-next-cart'],
    ['a cart started after the sale (a held scan, goods added while it was unread) is kept', { reprintOpen: false, cartEmpty: false }, 'keep-later-cart'],
    ['a reprint over a cart only goes away', { reprintOpen: true, cartEmpty: false }, 'close-reprint'],
    ['a reprint over an empty cart only goes away', { reprintOpen: true, cartEmpty: true }, 'close-reprint'],
  ]
  for (const [name, state, answer] of cases) {
    it(name, () => expect(receiptClose(state)).toBe(answer))
  }
})
