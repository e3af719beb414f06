// The key routing with its Escape ladder and the timed messages, on a fake clock whose timers fire only
// when the test moves time forward.
import { describe, expect, it } from 'vitest'
import { createTimedMessage, escapeStep, looksLikeBarcode, routeKey, type KeyInput, type PosKeyState } from './posKeyboard'
import { FakeClock, idle, key } from './posKeys.fixture'

describe('key routing and the Escape ladder', () => {
  const cases: [string, KeyInput, Partial<PosKeyState>, string, boolean][] = [
    // Escape: the first step of the ladder that applies.
    ['Escape ends payment with its keypad open at once', key('Escape'), { keypadOpen: true, paymentMode: true }, 'escape:cancel-payment', true],
    ['from an amount field too', key('Escape', { editable: true }), { keypadOpen: true, paymentMode: true }, 'escape:cancel-payment', true],
    ['a keypad left open without payment mode is closed with it', key('Escape'), { keypadOpen: true }, 'escape:cancel-payment', true],
    ['then payment mode', key('Escape'), { paymentMode: true, errorShown: true }, 'escape:cancel-payment', true],
    ['then the error banner', key('Escape'), { errorShown: true }, 'escape:clear-error', true],
    ['Escape with nothing to close', key('Escape'), {}, 'escape:none', true],
    ['Escape inside a field still climbs the ladder', key('Escape', { editable: true }), { errorShown: true }, 'escape:clear-error', true],
    ['Escape in the search field with text clears it, before the banner', key('Escape', { editable: true, inSearchField: true }), { searchFilled: true, errorShown: true }, 'escape:clear-search', true],
    ['then the banner', key('Escape', { editable: true, inSearchField: true }), { errorShown: true }, 'escape:clear-error', true],
    ['payment ends before the search text goes', key('Escape', { editable: true, inSearchField: true }), { searchFilled: true, paymentMode: true }, 'escape:cancel-payment', true],
    ['a search text is not cleared from elsewhere', key('Escape'), { searchFilled: true }, 'escape:none', true],
    ['an Escape a field used (a quantity put back) climbs nothing', key('Escape', { editable: true, handled: true }), { errorShown: true }, 'none', false],
    // Editable targets keep their keys, but for Enter in the search field.
    ['Enter in the search field', key('Enter', { editable: true, inSearchField: true }), {}, 'search-enter', true],
    ['Enter in another field', key('Enter', { editable: true }), {}, 'none', false],
    ['Delete in the search field edits the text', key('Delete', { editable: true, inSearchField: true }), {}, 'none', false],
    // Function keys type nothing: no field keeps them.
    ['F4 chooses the products tab', key('F4'), { productsTab: false }, 'products-tab', true],
    ['F4 from the search field', key('F4', { editable: true, inSearchField: true }), {}, 'products-tab', true],
    ['F2 gives the search field the focus', key('F2'), {}, 'focus-search', true],
    ['F2 from a cart quantity', key('F2', { editable: true }), {}, 'focus-search', true],
    ['F2 leaves the focus to payment', key('F2', { editable: true }), { paymentMode: true, keypadOpen: true }, 'none', true],
    ['F9 starts payment', key('F9'), {}, 'start-payment', true],
    ['F9 from the search field', key('F9', { editable: true, inSearchField: true }), {}, 'start-payment', true],
    ['F9 once payment is under way', key('F9', { editable: true }), { paymentMode: true, canStartPayment: true }, 'none', true],
    ['F9 without a shift or with an empty cart', key('F9'), { canStartPayment: false }, 'none', true],
    ['F9 on the history tab', key('F9'), { productsTab: false }, 'none', false],
    ['F10 completes when Complete is enabled', key('F10'), { paymentMode: true, canComplete: true }, 'complete-sale', true],
    ['F10 while the amounts do not cover the total', key('F10'), { paymentMode: true, canComplete: false }, 'none', true],
    ['F10 from an amount field', key('F10', { editable: true }), { paymentMode: true, keypadOpen: true, canComplete: true }, 'complete-sale', true],
    ['F10 from the search field', key('F10', { editable: true, inSearchField: true }), { paymentMode: true, canComplete: true }, 'complete-sale', true],
    // The keypad's keys, from the keyboard, while it is open and no field has the key.
    ['a digit types on the keypad', key('7'), { paymentMode: true, keypadOpen: true }, 'keypad:7', true],
    ['a comma is its decimal key', key(','), { paymentMode: true, keypadOpen: true }, 'keypad:.', true],
    ['a point too', key('.'), { paymentMode: true, keypadOpen: true }, 'keypad:.', true],
    ['Backspace takes one back', key('Backspace'), { paymentMode: true, keypadOpen: true }, 'keypad:backspace', true],
    ['Ctrl+Backspace clears', key('Backspace', { ctrlKey: true }), { paymentMode: true, keypadOpen: true }, 'keypad:clear', true],
    ['Delete clears', key('Delete'), { paymentMode: true, keypadOpen: true }, 'keypad:clear', true],
    ['Enter asks to complete, and is told why not', key('Enter'), { paymentMode: true, keypadOpen: true }, 'complete-sale', true],
    ['a digit typed into an amount field is the field’s', key('7', { editable: true }), { paymentMode: true, keypadOpen: true }, 'none', false],
    ['keys while the sale is being stored do nothing', key('7'), { paymentMode: true, keypadOpen: true, submitting: true }, 'none', true],
    ['Enter neither', key('Enter'), { paymentMode: true, keypadOpen: true, submitting: true }, 'none', true],
    ['a letter is nothing to the keypad', key('a'), { paymentMode: true, keypadOpen: true }, 'none', false],
    ['the keypad closed: digits are nothing here', key('7'), { paymentMode: true }, 'none', false],
    // Payment from the keyboard alone.
    ['Tab goes to payment’s next control', key('Tab', { paymentTarget: 'row' }), { paymentMode: true }, 'payment-focus:next', true],
    ['Shift+Tab to its previous one', key('Tab', { shiftKey: true, editable: true, paymentTarget: 'amount' }), { paymentMode: true, keypadOpen: true }, 'payment-focus:previous', true],
    ['Tab from outside payment (the search field) comes back to it', key('Tab', { editable: true, inSearchField: true }), { paymentMode: true }, 'payment-focus:next', true],
    ['Tab outside payment is the page’s', key('Tab'), {}, 'none', false],
    ['Ctrl+Tab is not payment’s', key('Tab', { ctrlKey: true }), { paymentMode: true }, 'none', false],
    ['down from a row to the next row', key('ArrowDown', { paymentTarget: 'row' }), { paymentMode: true }, 'payment-focus:row-next', true],
    ['up from an amount field to the rows', key('ArrowUp', { editable: true, paymentTarget: 'amount' }), { paymentMode: true, keypadOpen: true }, 'payment-focus:row-previous', true],
    ['right on a row is down', key('ArrowRight', { paymentTarget: 'open-row' }), { paymentMode: true, keypadOpen: true }, 'payment-focus:row-next', true],
    ['left in an amount field moves the caret', key('ArrowLeft', { editable: true, paymentTarget: 'amount' }), { paymentMode: true, keypadOpen: true }, 'none', false],
    ['Enter on a closed row opens it (the button’s own)', key('Enter', { paymentTarget: 'row' }), { paymentMode: true, keypadOpen: true }, 'none', false],
    ['Space on a row too', key(' ', { paymentTarget: 'open-row' }), { paymentMode: true, keypadOpen: true }, 'none', false],
    ['Enter on the open row’s head completes, as the keypad’s Enter', key('Enter', { paymentTarget: 'open-row' }), { paymentMode: true, keypadOpen: true }, 'complete-sale', true],
    ['Enter in an amount field completes', key('Enter', { editable: true, paymentTarget: 'amount' }), { paymentMode: true, keypadOpen: true }, 'complete-sale', true],
    ['not while the sale is being stored', key('Enter', { editable: true, paymentTarget: 'amount' }), { paymentMode: true, keypadOpen: true, submitting: true }, 'none', true],
    ['Enter on Cancel or fill total is the button’s', key('Enter', { paymentTarget: 'control' }), { paymentMode: true, keypadOpen: true }, 'none', false],
    ['digits in an amount field stay the field’s', key('5', { editable: true, paymentTarget: 'amount' }), { paymentMode: true, keypadOpen: true }, 'none', false],
    ['digits on a row’s head go to the keypad', key('5', { paymentTarget: 'open-row' }), { paymentMode: true, keypadOpen: true }, 'keypad:5', true],
    // Removing the last line.
    ['Backspace outside a field removes the last line', key('Backspace'), {}, 'remove-last', true],
    ['Delete does the same', key('Delete'), {}, 'remove-last', true],
    ['an auto-repeated Backspace removes nothing more', key('Backspace', { repeat: true }), {}, 'none', false],
    ['not in payment mode', key('Delete'), { paymentMode: true }, 'none', false],
    ['not on the history tab', key('Delete'), { productsTab: false }, 'none', false],
    ['not with an empty cart', key('Delete'), { cartEmpty: true }, 'none', false],
    ['an ordinary key does nothing here', key('ArrowDown'), {}, 'none', false],
  ]
  for (const [name, input, state, action, prevent] of cases) {
    it(name, () => {
      const routed = routeKey(input, { ...idle, ...state })
      const a = routed.action
      const shown =
        a.kind === 'escape' ? `escape:${a.step ?? 'none'}` : a.kind === 'keypad' ? `keypad:${a.key}` : a.kind === 'payment-focus' ? `payment-focus:${a.move}` : a.kind
      expect([shown, routed.preventDefault]).toEqual([action, prevent])
    })
  }

  it('agrees with escapeStep on its own', () => {
    expect(escapeStep({ ...idle, keypadOpen: true, paymentMode: true })).toBe('cancel-payment')
    expect(escapeStep(idle)).toBeNull()
  })
})

describe('timed messages', () => {
  it('removes a message after its time and restarts the time when replaced', () => {
    const clock = new FakeClock()
    const seen: [number, string | null][] = []
    const message = createTimedMessage<string>(clock, 2400, (v) => seen.push([clock.now, v]))
    message.set('one')
    clock.advanceTo(2000)
    message.set('two')
    clock.advanceTo(10000)
    message.set('three')
    message.clear()
    clock.advanceTo(20000)
    message.set('four')
    message.show('shown')
    clock.advanceTo(30000)
    expect(seen).toEqual([
      [1000, 'one'],
      [2000, 'two'],
      [4400, null],
      [10000, 'three'],
      [10000, null],
      [20000, 'four'],
      [20000, 'shown'],
    ])
    expect(clock.count).toBe(0)
  })
})

describe('typed text taken for a barcode', () => {
  const cases: [string, string, boolean][] = [
    ['a shop barcode', '4870009999998', true],
    ['two digits', '48', true],
    ['with blanks around', ' 4870009999998 ', true],
    ['one digit is a single key', '3', false],
    ['a name', 'хлеб', false],
    ['digits with a letter', '4870abc', false],
    ['a quantity', '1,5', false],
    ['nothing', '', false],
  ]
  for (const [name, text, like] of cases) {
    it(name, () => expect(looksLikeBarcode(text)).toBe(like))
  }
})
