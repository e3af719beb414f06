// Quantities and stock as a person reads and types them. Shown with their own decimals (0.125 kg stays
// 0,125, never money's 0,13) and the language's decimal separator, by string work on the exact decimal
// text; typed with either "," or "." as the separator. No binary floating point anywhere.
import { decimalSeparator, normalizeDecimal, type DecimalInput } from './money'

// A plain decimal as the back end stores it: sign, digits, optionally a point and digits.
const PLAIN = /^(-?)([0-9]+)(?:\.([0-9]+))?$/

// How many fraction digits a quantity keeps at least: a count (padded with zeros up to it, never cut
// below the value's own digits), or 'stored' for the digits of the text as it came, trailing zeros too.
export type QuantityDigits = number | 'stored'

// The quantity in the language's writing: no grouping, the value's own digits (trailing zeros dropped
// down to `digits`); a text that is not a decimal is shown as it came, null as the empty text.
export function displayQuantity(value: DecimalInput, locale: string, digits: QuantityDigits = 0): string {
  if (value === null || value === undefined) return ''
  const text = String(value).trim()
  let exact: string
  try {
    exact = digits === 'stored' && PLAIN.test(text) ? text : normalizeDecimal(text)
  } catch {
    return String(value)
  }
  const [, sign, whole, fraction = ''] = PLAIN.exec(exact) ?? ['', '', exact, '']
  const shown = typeof digits === 'number' ? fraction.padEnd(Math.max(0, digits), '0') : fraction
  return sign + whole + (shown ? decimalSeparator(locale) + shown : '')
}

// What a quantity or amount field holds: nothing, a number (as a normalised decimal text with a point),
// or text that cannot be read as one. Unreadable is its own answer so a field can say so.
export type TypedDecimal = { kind: 'empty' } | { kind: 'number'; value: string } | { kind: 'unreadable' }

// Optional sign, then digits with at most one "," or "." among or before them. No exponent, no grouping.
const TYPED = /^[+-]?(?:[0-9]+(?:[.,][0-9]*)?|[.,][0-9]+)$/

export function readTypedDecimal(text: string | number | null | undefined): TypedDecimal {
  const trimmed = text === null || text === undefined ? '' : String(text).trim()
  if (trimmed === '') return { kind: 'empty' }
  if (!TYPED.test(trimmed)) return { kind: 'unreadable' }
  try {
    return { kind: 'number', value: normalizeDecimal(trimmed.replace(',', '.')) }
  } catch {
    // Beyond the decimal limits (hundreds of digits): not a number anyone meant.
    return { kind: 'unreadable' }
  }
}

// The typed number as a decimal text, or null when the field is empty or cannot be read.
export function typedNumber(text: string | number | null | undefined): string | null {
  const read = readTypedDecimal(text)
  return read.kind === 'number' ? read.value : null
}
