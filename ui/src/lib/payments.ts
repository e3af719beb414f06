// Taking payment on the sales screen: the keypad's amount cleaning and keys, the quick amounts, the
// paid/remaining/change figures, the completion checks in their order, and the payments sent to
// create_sale. All amounts are whole cents on BigInt; what the screen shows as paid and as change is
// computed from the same cents that the payments carry, so the screen, the stored sale and the receipt
// agree.
import { centsToString, compareDecimal, decimalSeparator, displayMoney, toCents } from './money'
import { readTypedDecimal, type TypedDecimal } from './quantity'
import type { CreateSalePayment, PaymentMethod } from '../api/types'
import type { StockConflict } from './stockGuard'

export const BANKNOTES = ['500', '1000', '2000', '5000', '10000', '20000'] as const

export type KeypadKey = '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9' | '00' | '000' | '.' | 'backspace' | 'clear'

// Method id → the amount text entered for it, in the order of the methods.
export type Amounts = Record<string, string>

export function sanitizeAmountText(text: string): string {
  const kept = text.replace(',', '.').replace(/[^0-9.]/g, '')
  let whole = kept
  let fraction: string | null = null
  const point = kept.indexOf('.')
  if (point >= 0) {
    whole = kept.slice(0, point)
    fraction = kept.slice(point + 1).replace(/\./g, '').slice(0, 2)
  }
  if (fraction === null) {
    if (whole === '') return ''
    return whole.replace(/^0+(?=\d)/, '')
  }
  const trimmedWhole = whole === '' ? '0' : whole.replace(/^0+(?=\d)/, '')
  return `${trimmedWhole}.${fraction}`
}

export function applyKeypadKey(current: string, key: KeypadKey): string {
  const clean = sanitizeAmountText(current)
  if (key === 'backspace') return clean.slice(0, -1)
  if (key === 'clear') return ''
  if (key === '.') return clean.includes('.') ? clean : `${clean === '' ? '0' : clean}.`
  return sanitizeAmountText(clean + key)
}

export function formatAmountText(cents: bigint): string {
  return centsToString(cents < 0n ? 0n : cents, true)
}

// An amount the screen writes into a payment field (the whole remainder, a quick amount) as the language
// writes it, with its decimal separator, the way a person would type it there.
export function writtenAmount(text: string, locale: string): string {
  return text.replace('.', decimalSeparator(locale))
}

// A payment field as money: a typed decimal of at most two fraction digits, not below zero. Tenge have
// two digits, so "1,000" or "5.000" is as likely a thousand as a one and is not guessed at; a negative
// sum is nothing a customer hands over. Both are unreadable, so the field can say so at once.
export function readTypedAmount(text: string): TypedDecimal {
  const read = readTypedDecimal(text)
  if (read.kind !== 'number') return read
  return read.value.startsWith('-') || /[.,][0-9]{3,}$/.test(text.trim()) ? { kind: 'unreadable' } : read
}

// What a payment field counts: its amount in cents; 0 while it is empty or cannot be read (and then
// completion is refused, see `anyUnreadable`).
function fieldCents(text: string): bigint {
  const read = readTypedAmount(text)
  return read.kind === 'number' ? toCents(read.value) : 0n
}

function unreadable(text: string): boolean {
  return readTypedAmount(text).kind === 'unreadable'
}

// True while some field holds text that is no amount; Complete waits until it is put right.
export function anyUnreadable(amounts: Amounts): boolean {
  return Object.values(amounts).some(unreadable)
}

// The money a field shows for what it counts, without the currency sign; null for an empty or
// unreadable field, which shows no money at all.
export function shownAmount(text: string, locale: string): string | null {
  const read = readTypedAmount(text)
  return read.kind === 'number' ? displayMoney(read.value, locale, 2) : null
}

export function sumAmounts(amounts: Amounts): bigint {
  let cents = 0n
  for (const text of Object.values(amounts)) cents += fieldCents(text)
  return cents
}

export function remainingExcluding(total: string, amounts: Amounts, methodId: string | null): bigint {
  let cents = toCents(total)
  for (const [id, text] of Object.entries(amounts)) if (id !== methodId) cents -= fieldCents(text)
  return cents < 0n ? 0n : cents
}

export interface PaymentFigures {
  paid: bigint
  remaining: bigint
  change: bigint
}

export function paymentFigures(total: string, amounts: Amounts): PaymentFigures {
  const totalCents = toCents(total)
  const paid = sumAmounts(amounts)
  const rest = totalCents - paid
  return { paid, remaining: rest > 0n ? rest : 0n, change: rest < 0n ? -rest : 0n }
}

export interface Suggestion {
  id: string
  amount: string
  key: 'pos.payment_keypad.exact_remaining' | 'pos.payment_keypad.banknote'
  denomination: string | null
}

export function paymentSuggestions(total: string, amounts: Amounts, methodId: string | null): Suggestion[] {
  const rest = remainingExcluding(total, amounts, methodId)
  if (rest === 0n) return []
  const byCents = new Map<bigint, Suggestion>()
  const exact = formatAmountText(rest)
  byCents.set(rest, { id: `exact-${exact}`, amount: exact, key: 'pos.payment_keypad.exact_remaining', denomination: null })
  for (const note of BANKNOTES) {
    byCents.set(toCents(note), { id: `banknote-${note}`, amount: note, key: 'pos.payment_keypad.banknote', denomination: note })
  }
  return [...byCents.entries()].sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0)).map(([, s]) => s)
}

export type PaymentErrorKey = 'errors.inactive' | 'errors.payment'

export type BuiltPayments = { ok: true; payments: CreateSalePayment[] } | { ok: false; key: PaymentErrorKey }

// Non-cash payments first and never above what is left to pay; cash takes the rest, and what it hands
// over beyond that is the change.
export function buildSalePayments(total: string, amounts: Amounts, methods: readonly PaymentMethod[]): BuiltPayments {
  let remaining = toCents(total)
  const byId = new Map(methods.map((m) => [m.id, m]))
  const entries = Object.entries(amounts)
  if (anyUnreadable(amounts)) return { ok: false, key: 'errors.payment' }
  const ordered = entries
    .map((entry, index) => ({ entry, index, cash: byId.get(entry[0])?.is_cash ?? true }))
    .sort((a, b) => Number(a.cash) - Number(b.cash) || a.index - b.index)
  const payments: CreateSalePayment[] = []
  for (const { entry } of ordered) {
    const [id, text] = entry
    const a = fieldCents(text)
    if (a <= 0n) continue
    const method = byId.get(id)
    if (!method) return { ok: false, key: 'errors.inactive' }
    if (!method.is_cash && a > remaining) return { ok: false, key: 'errors.payment' }
    const amount = a < remaining ? a : remaining
    payments.push({ paymentMethodId: id, amount: centsToString(amount, true), amountTendered: centsToString(a, true) })
    remaining -= amount
  }
  return { ok: true, payments }
}

export interface CheckoutState {
  submitting: boolean
  shiftOpen: boolean
  cartEmpty: boolean
  total: string
  amounts: Amounts
  blocking: boolean
  // The stock guard's conflicts for the cart, read only while blocking is on.
  conflicts: () => StockConflict[]
}

export type CheckoutBlock =
  | { kind: 'busy' }
  // An amount that cannot be read: its field says so, and nothing else needs saying.
  | { kind: 'unreadable' }
  | { kind: 'message'; key: 'pos.select_shift' | 'pos.errors.no_items' | 'pos.errors.underpaid' }
  | { kind: 'stock'; key: 'pos.errors.out_of_stock' | 'pos.errors.stock_changed'; conflict: StockConflict }

// The first reason a sale cannot be completed now, in the order the cashier is told them; null to go on.
export function checkoutBlock(state: CheckoutState): CheckoutBlock | null {
  if (state.submitting) return { kind: 'busy' }
  if (!state.shiftOpen) return { kind: 'message', key: 'pos.select_shift' }
  if (state.cartEmpty) return { kind: 'message', key: 'pos.errors.no_items' }
  if (anyUnreadable(state.amounts)) return { kind: 'unreadable' }
  if (sumAmounts(state.amounts) < toCents(state.total)) return { kind: 'message', key: 'pos.errors.underpaid' }
  if (state.blocking) {
    const conflict = state.conflicts()[0]
    if (conflict) {
      const empty = compareDecimal(conflict.available, 0) <= 0
      return { kind: 'stock', key: empty ? 'pos.errors.out_of_stock' : 'pos.errors.stock_changed', conflict }
    }
  }
  return null
}
