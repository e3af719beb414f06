// Quantities shown with their own decimals in each language, typed with either separator, and typed into a
// cart line while the line may change under the field.
import { describe, expect, it } from 'vitest'
import { displayMoney } from './money'
import {
  displayQuantity,
  draftIsEdit,
  draftShown,
  quantityEdit,
  readTypedDecimal,
  retypedDraft,
  typedNumber,
  type QuantityDigits,
  type QuantityDraft,
  type QuantityEdit,
  type TypedDecimal,
} from './quantity'

describe('displayQuantity', () => {
  it.each<[string, string | null, string, QuantityDigits, string]>([
    ['a weighed line keeps its three decimals in ru', '0.125', 'ru', 0, '0,125'],
    ['the same line in kk', '0.125', 'kk', 0, '0,125'],
    ['the same line in en', '0.125', 'en', 0, '0.125'],
    ['a whole number has no separator', '2', 'ru', 0, '2'],
    ['trailing zeros are dropped by default', '1.500', 'ru', 0, '1,5'],
    ['padded to a minimum of two', '1.5', 'ru', 2, '1,50'],
    ['a minimum never cuts the own digits', '0.125', 'ru', 2, '0,125'],
    ['a minimum of three for a whole stock', '12', 'kk', 3, '12,000'],
    ['more decimals than money or stock keep', '0.0005', 'ru', 3, '0,0005'],
    ['no grouping of thousands', '12500.25', 'ru', 0, '12500,25'],
    ['a negative stock', '-3.875', 'ru', 0, '-3,875'],
    ['a zero has no sign', '-0.000', 'ru', 0, '0'],
    ['stored digits stay as stored', '1.500', 'ru', 'stored', '1,500'],
    ['stored whole number', '7', 'en', 'stored', '7'],
    ['a stored text in another form is normalised', '1e3', 'ru', 'stored', '1000'],
    ['an unreadable text is shown as it came', 'abc', 'ru', 0, 'abc'],
    ['null is nothing', null, 'ru', 0, ''],
  ])('%s', (_name, value, locale, digits, shown) => {
    expect(displayQuantity(value, locale, digits)).toBe(shown)
  })

  it('takes a number from the cart as its exact text', () => {
    expect(displayQuantity(2.57, 'ru')).toBe('2,57')
  })
})

describe('readTypedDecimal', () => {
  const number = (value: string): TypedDecimal => ({ kind: 'number', value })
  it.each<[string, string | null, TypedDecimal]>([
    ['a decimal comma', '2,5', number('2.5')],
    ['a decimal point', '2.5', number('2.5')],
    ['blanks around', ' 1,25 ', number('1.25')],
    ['trailing zeros and a bare separator', '3,500', number('3.5')],
    ['a separator with nothing after it', '5,', number('5')],
    ['a separator with nothing before it', ',5', number('0.5')],
    ['a negative number is read, so a check can say why it is refused', '-1,5', number('-1.5')],
    ['an empty field', '', { kind: 'empty' }],
    ['blanks only', '   ', { kind: 'empty' }],
    ['null', null, { kind: 'empty' }],
    ['letters', 'abc', { kind: 'unreadable' }],
    ['thousands by a comma, the fraction after a point', '20,241.33', number('20241.33')],
    ['thousands by a point, the fraction after a comma', '20.241,33', number('20241.33')],
    ['millions by points', '-1.234.567,5', number('-1234567.5')],
    ['grouped by a comma, a bare point at the end', '1,000.', number('1000')],
    ['a mix whose first part is no group of three', '1.2,3', { kind: 'unreadable' }],
    ['a group of two before the point', '1,23.4', { kind: 'unreadable' }],
    ['a first group of four digits before the point', '1234,567.8', { kind: 'unreadable' }],
    ['the grouping separator after the decimal one', '1,234.567,8', { kind: 'unreadable' }],
    ['nothing before the grouping separator', ',234.5', { kind: 'unreadable' }],
    ['spaces and both separators', '1 234,567.8', { kind: 'unreadable' }],
    ['two commas', '1,2,3', { kind: 'unreadable' }],
    ['a lone separator', ',', { kind: 'unreadable' }],
    ['an exponent', '1e3', { kind: 'unreadable' }],
    ['thousands set apart by a space', '1 000', number('1000')],
    ['a quantity of thousands with its decimals', '1 000,125', number('1000.125')],
    ['thousands set apart by a no-break space', '1\u00a0000', number('1000')],
    ['a narrow no-break space, as Intl groups ru', '12\u202f345\u202f678,5', number('12345678.5')],
    ['a negative grouped number', '-1 000', number('-1000')],
    ['a space in groups that are not thousands', '12 34', { kind: 'unreadable' }],
    ['a first group of four digits', '1000 000', { kind: 'unreadable' }],
    ['two spaces between groups', '1  000', { kind: 'unreadable' }],
    ['a space before the separator', '1 000 ,5', { kind: 'unreadable' }],
    ['a space in the fraction', '1,000 5', { kind: 'unreadable' }],
    ['a space after the sign', '- 5', { kind: 'unreadable' }],
    ['beyond the decimal limits', `0.${'1'.repeat(150)}`, { kind: 'unreadable' }],
  ])('%s', (_name, text, read) => {
    expect(readTypedDecimal(text)).toEqual(read)
  })

  // A person types an amount as the language writes it, or as the other convention does.
  it.each<[string, string, string, string | null]>([
    ['ru', 'grouped by a space', '20 241,33', '20241.33'],
    ['ru', 'not grouped', '20241,33', '20241.33'],
    ['ru', 'thousands only', '1 000', '1000'],
    ['ru', 'the English way', '20,241.33', '20241.33'],
    ['ru', 'two commas', '1,2,3', null],
    ['kk', 'grouped by a space', '20 241,33', '20241.33'],
    ['kk', 'grouped by points', '20.241,33', '20241.33'],
    ['kk', 'not grouped', '20241,33', '20241.33'],
    ['kk', 'a mix that groups nothing', '20.24,1', null],
    ['en', 'grouped by a comma', '20,241.33', '20241.33'],
    ['en', 'not grouped', '20241.33', '20241.33'],
    ['en', 'a single comma is the decimal separator', '20,5', '20.5'],
    ['en', 'thousands only, by a space', '1 000', '1000'],
    ['en', 'two commas', '1,2,3', null],
  ])('%s: %s', (_language, _name, text, value) => {
    expect(typedNumber(text)).toBe(value)
  })

  it.each(['ru', 'kk', 'en'])('reads back an amount as %s shows it', (locale) => {
    const shown = displayMoney('1234567.89', locale, 2)
    expect(typedNumber(shown)).toBe('1234567.89')
  })

  it('typedNumber gives the value or null', () => {
    expect(typedNumber('0,125')).toBe('0.125')
    expect(typedNumber('x')).toBeNull()
    expect(typedNumber('')).toBeNull()
  })
})

describe('quantityEdit: a quantity typed into a cart line', () => {
  it.each<[string, string, string, QuantityEdit]>([
    ['a decimal comma', '0,125', '1', { kind: 'set', value: '0.125' }],
    ['a decimal point', '2.5', '1', { kind: 'set', value: '2.5' }],
    ['thousands set apart', '1 000', '1', { kind: 'set', value: '1000' }],
    ['Intl grouping with a no-break space', '1\u00a0250,5', '1', { kind: 'set', value: '1250.5' }],
    ['spaces around it', '  3 ', '1', { kind: 'set', value: '3' }],
    ['zero removes the line', '0', '2', { kind: 'remove' }],
    ['zero written with decimals', '0,000', '2', { kind: 'remove' }],
    ['the same quantity written otherwise changes nothing', '0,1250', '0.125', { kind: 'keep' }],
    ['empty', '', '1', { kind: 'unreadable' }],
    ['negative', '-1', '1', { kind: 'unreadable' }],
    ['letters', 'abc', '1', { kind: 'unreadable' }],
    ['two separators', '1,2,3', '1', { kind: 'unreadable' }],
    ['a space that is no grouping', '12 34', '1', { kind: 'unreadable' }],
  ])('%s', (_name, text, current, want) => {
    expect(quantityEdit(text, current)).toEqual(want)
  })
})

describe('a quantity being typed into a cart line', () => {
  // Each step: the field gets the focus ('focus'), a text is typed or put back, or the line's quantity
  // changes elsewhere ({ line }); then what the field shows and whether leaving it asks for anything.
  type Step = 'focus' | string | { line: string }
  const cases: [string, Step[], string, boolean][] = [
    ['focused, nothing typed: no edit', ['focus'], '1', false],
    ['a number typed is an edit', ['focus', '3'], '3', true],
    ['the line’s own number typed again is none', ['focus', '3', '1'], '1', false],
    ['focused, and the line grows elsewhere (a scan into the field): the new quantity shows', ['focus', { line: '2' }], '2', false],
    ['a scan’s keys put back, then the line grows: the new quantity shows', ['focus', '14870', '1', { line: '2' }], '2', false],
    ['put back after the line grew: still none', ['focus', { line: '2' }, '2'], '2', false],
    ['a typed edit stays when the line grows meanwhile', ['focus', '5', { line: '2' }], '5', true],
    ['a weighed quantity in the language’s writing', ['focus', '0,125'], '0,125', true],
  ]
  for (const [name, steps, shown, edit] of cases) {
    it(name, () => {
      let quantity = '1'
      let draft: QuantityDraft | null = null
      for (const step of steps) {
        if (typeof step === 'object') quantity = step.line
        else draft = retypedDraft(draft, step === 'focus' ? draftShown(draft, quantity, 'ru') : step, quantity, 'ru')
      }
      expect([draftShown(draft, quantity, 'ru'), draft !== null && draftIsEdit(draft, 'ru')]).toEqual([shown, edit])
    })
  }
})
