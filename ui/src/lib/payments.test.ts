// Payment arithmetic as tables: amount cleaning and keypad keys, quick amounts, the payments built for
// create_sale, and the order of the completion checks.
import { describe, expect, it } from 'vitest'
import type { PaymentMethod } from '../api/types'
import {
  applyKeypadKey,
  buildSalePayments,
  checkoutBlock,
  paymentFigures,
  paymentSuggestions,
  remainingExcluding,
  anyUnreadable,
  readTypedAmount,
  sanitizeAmountText,
  shownAmount,
  type CheckoutState,
  type KeypadKey,
} from './payments'

const method = (id: string, is_cash: boolean): PaymentMethod => ({ id, name: id, is_cash, is_active: true, created_at: '2026-01-01T00:00:00Z' })
const cash = method('cash', true)
const card = method('card', false)
const qr = method('qr', false)

describe('sanitizeAmountText', () => {
  const cases: [string, string][] = [
    ['0005', '5'],
    ['00', '0'],
    ['12,5', '12.5'],
    ['1.2.3', '1.23'],
    ['.5', '0.5'],
    ['1.999', '1.99'],
    ['abc', ''],
    ['', ''],
    ['5.', '5.'],
    ['007.50', '7.50'],
    ['1 000', '1000'],
    ['1,2,3', '1.23'],
  ]
  for (const [input, want] of cases) it(`"${input}" → "${want}"`, () => expect(sanitizeAmountText(input)).toBe(want))
})

describe('keypad keys', () => {
  const cases: [string, string, KeypadKey[], string][] = [
    ['1 2 . 3 4 5 stops at two fraction digits', '', ['1', '2', '.', '3', '4', '5'], '12.34'],
    ['"000" on an empty amount', '', ['000'], '0'],
    ['backspace on "5."', '5.', ['backspace'], '5'],
    ['a point on an empty amount', '', ['.'], '0.'],
    ['a second point changes nothing', '3.1', ['.'], '3.1'],
    ['a leading zero never repeats', '0', ['0', '0', '7'], '7'],
    ['"00" after digits', '15', ['00'], '1500'],
    ['clear', '123.45', ['clear'], ''],
    ['keys clean a typed text first', '1,5x', ['5'], '1.55'],
  ]
  for (const [name, start, keys, want] of cases) {
    it(name, () => expect(keys.reduce(applyKeypadKey, start)).toBe(want))
  }
})

describe('paymentSuggestions', () => {
  const cases: [string, string, Record<string, string>, string | null, string[]][] = [
    ['a remainder of 500 is the banknote itself', '500', { cash: '' }, 'cash', ['banknote-500', 'banknote-1000', 'banknote-2000', 'banknote-5000', 'banknote-10000', 'banknote-20000']],
    ['a remainder of 3700 sits between the banknotes', '3700', { cash: '' }, 'cash', ['banknote-500', 'banknote-1000', 'banknote-2000', 'exact-3700', 'banknote-5000', 'banknote-10000', 'banknote-20000']],
    ['the active method’s own amount is not subtracted', '3700', { cash: '100', card: '700' }, 'cash', ['banknote-500', 'banknote-1000', 'banknote-2000', 'exact-3000', 'banknote-5000', 'banknote-10000', 'banknote-20000']],
    ['nothing remaining offers nothing', '1000', { cash: '', card: '1000' }, 'cash', []],
    ['a remainder with cents', '99.5', { cash: '' }, 'cash', ['exact-99.5', 'banknote-500', 'banknote-1000', 'banknote-2000', 'banknote-5000', 'banknote-10000', 'banknote-20000']],
  ]
  for (const [name, total, amounts, active, want] of cases) {
    it(name, () => expect(paymentSuggestions(total, amounts, active).map((s) => s.id)).toEqual(want))
  }

  it('fill total leaves "0" when the others cover the total', () => {
    expect(remainingExcluding('1000', { cash: '5', card: '1200' }, 'cash')).toBe(0n)
    expect(remainingExcluding('1000', { cash: '5', card: '400' }, 'cash')).toBe(60000n)
  })
})

describe('a typed payment amount', () => {
  // Text typed → what the field counts in cents (null: unreadable, counts 0 and blocks) → the money it
  // shows in ru and in en (null: no money shown).
  const cases: [string, string, bigint | null, string | null, string | null][] = [
    ['an empty field', '', 0n, null, null],
    ['letters', 'abc', null, null, null],
    ['a whole number', '1000', 100000n, '1 000,00', '1,000.00'],
    ['thousands set apart by a space', '1 000', 100000n, '1 000,00', '1,000.00'],
    ['thousands and cents with a comma', '1 000,50', 100050n, '1 000,50', '1,000.50'],
    ['a no-break space as Intl writes it', '1\u00a0000', 100000n, '1 000,00', '1,000.00'],
    ['a narrow no-break space', '2\u202f500,5', 250050n, '2 500,50', '2,500.50'],
    ['groups that are not thousands', '12 34', null, null, null],
    ['thousands by a point, the cents after a comma', '1.000,5', 100050n, '1 000,50', '1,000.50'],
    ['thousands by a comma, the cents after a point', '1,000.50', 100050n, '1 000,50', '1,000.50'],
    ['two separators that group nothing', '1.00,5', null, null, null],
    ['a point before three digits could be thousands', '5.000', null, null, null],
    ['a comma before three digits likewise', '1,000', null, null, null],
    ['a separator with nothing after it', '12,', 1200n, '12,00', '12.00'],
    ['a separator with nothing before it', ',5', 50n, '0,50', '0.50'],
    ['a negative amount', '-5', null, null, null],
    ['an exponent', '1e3', null, null, null],
    ['a zero', '0', 0n, '0,00', '0.00'],
  ]
  for (const [name, text, cents, ru, en] of cases) {
    it(name, () => {
      const read = readTypedAmount(text)
      expect(read.kind === 'unreadable' ? null : paymentFigures('0', { cash: text }).paid).toBe(cents)
      expect(anyUnreadable({ card: '', cash: text })).toBe(cents === null)
      expect([shownAmount(text, 'ru')?.replace(/\s/g, ' ') ?? null, shownAmount(text, 'en')]).toEqual([ru, en])
    })
  }
})

describe('paid, remaining and change', () => {
  const cases: [string, string, Record<string, string>, [bigint, bigint, bigint]][] = [
    ['cash over the total gives change', '3700', { cash: '5000' }, [500000n, 0n, 130000n]],
    ['partly paid', '1000', { card: '400', cash: '' }, [40000n, 60000n, 0n]],
    ['thousands set apart by a space count as typed', '1000', { cash: '1 000' }, [100000n, 0n, 0n]],
    ['thousands with cents', '900', { cash: '1\u00a0000,50' }, [100050n, 0n, 10050n]],
    ['an unreadable field counts as nothing', '1000', { cash: 'abc', card: '400' }, [40000n, 60000n, 0n]],
    ['a comma reads as the point', '10', { cash: '10,5' }, [1050n, 0n, 50n]],
  ]
  for (const [name, total, amounts, [paid, remaining, change]] of cases) {
    it(name, () => expect(paymentFigures(total, amounts)).toEqual({ paid, remaining, change }))
  }
})

describe('buildSalePayments', () => {
  const methods = [cash, card, qr]
  const cases: [string, string, Record<string, string>, unknown][] = [
    ['cash over the total: amount is the total, tendered what was handed', '3700', { cash: '5000' }, [{ paymentMethodId: 'cash', amount: '3700', amountTendered: '5000' }]],
    ['non-cash first, cash takes the rest', '1000', { cash: '1000', card: '400' }, [
      { paymentMethodId: 'card', amount: '400', amountTendered: '400' },
      { paymentMethodId: 'cash', amount: '600', amountTendered: '1000' },
    ]],
    ['cash after the total is covered is sent with amount 0', '1000', { cash: '500', card: '1000' }, [
      { paymentMethodId: 'card', amount: '1000', amountTendered: '1000' },
      { paymentMethodId: 'cash', amount: '0', amountTendered: '500' },
    ]],
    ['non-cash above the remainder is refused', '1000', { card: '1200' }, 'errors.payment'],
    ['a second non-cash over what the first left is refused', '1000', { card: '600', qr: '500' }, 'errors.payment'],
    ['empty and zero entries are skipped', '10', { cash: '10', card: '', qr: '0' }, [{ paymentMethodId: 'cash', amount: '10', amountTendered: '10' }]],
    ['cents are written trimmed', '1500.5', { cash: '1500.50' }, [{ paymentMethodId: 'cash', amount: '1500.5', amountTendered: '1500.5' }]],
    ['an entry for a method no longer active', '10', { gone: '10' }, 'errors.inactive'],
    ['a negative entry blocks with the payment message', '10', { cash: '20', card: '-5' }, 'errors.payment'],
    ['an entry that is no number blocks with the payment message', '10', { cash: '20', card: 'abc' }, 'errors.payment'],
    ['three decimals could be thousands and block too', '10', { cash: '20', card: '1,000' }, 'errors.payment'],
    ['grouped thousands are sent as the number', '1000', { cash: '1 000' }, [{ paymentMethodId: 'cash', amount: '1000', amountTendered: '1000' }]],
    ['an exponent is no amount anyone types and blocks too', '10', { cash: '1e3' }, 'errors.payment'],
    ['a decimal comma is sent with a point', '10.5', { cash: '10,5' }, [{ paymentMethodId: 'cash', amount: '10.5', amountTendered: '10.5' }]],
  ]
  for (const [name, total, amounts, want] of cases) {
    it(name, () => {
      const built = buildSalePayments(total, amounts, methods)
      expect(built.ok ? built.payments : built.key).toEqual(want)
    })
  }

  it('what is sent adds up to what the screen shows as paid and as change', () => {
    const amounts = { cash: '777.77', card: '123.45', qr: '0.01' }
    const total = '500.55'
    const built = buildSalePayments(total, amounts, methods)
    expect(built.ok).toBe(true)
    if (!built.ok) return
    const figures = paymentFigures(total, amounts)
    const cents = (t: string) => BigInt(Math.round(Number(t) * 100))
    expect(built.payments.reduce((s, p) => s + cents(p.amountTendered), 0n)).toBe(figures.paid)
    expect(built.payments.reduce((s, p) => s + cents(p.amount), 0n)).toBe(50055n)
    expect(figures.paid - 50055n).toBe(figures.change)
  })
})

describe('checkoutBlock', () => {
  const ready: CheckoutState = {
    submitting: false,
    shiftOpen: true,
    cartEmpty: false,
    total: '1000',
    amounts: { cash: '1000' },
    blocking: true,
    conflicts: () => [],
  }
  const conflict = (available: string) => () => [{ productId: 'p', name: 'Сок', available, requested: '4' }]
  const cases: [string, Partial<CheckoutState>, string | null][] = [
    ['all fine', {}, null],
    ['a sale under way comes first', { submitting: true, shiftOpen: false, cartEmpty: true }, 'busy'],
    ['no shift before an empty cart', { shiftOpen: false, cartEmpty: true }, 'pos.select_shift'],
    ['an empty cart before underpayment', { cartEmpty: true, amounts: {} }, 'pos.errors.no_items'],
    ['underpaid before the stock', { amounts: { cash: '999.99' }, conflicts: conflict('0') }, 'pos.errors.underpaid'],
    ['an amount that cannot be read is its field’s to say, not underpayment', { amounts: { cash: '7000,555' } }, 'unreadable'],
    ['stock gone', { conflicts: conflict('0') }, 'pos.errors.out_of_stock'],
    ['stock changed', { conflicts: conflict('3') }, 'pos.errors.stock_changed'],
    ['stock not checked with blocking off', { blocking: false, conflicts: conflict('0') }, null],
  ]
  for (const [name, state, want] of cases) {
    it(name, () => {
      const block = checkoutBlock({ ...ready, ...state })
      expect(block === null ? null : block.kind === 'busy' || block.kind === 'unreadable' ? block.kind : block.key).toBe(want)
    })
  }
})
