// Quantities and stock as a person reads and types them. Shown with their own decimals (0.125 kg stays
// 0,125, never money's 0,13) and the language's decimal separator, by string work on the exact decimal
// text; typed with either "," or "." as the separator, or with one grouping thousands and the other
// before the fraction. No binary floating point anywhere.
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

// Optional sign, then digits with at most one "," or "." among or before them. No exponent.
const TYPED = /^[+-]?(?:[0-9]+(?:[.,][0-9]*)?|[.,][0-9]+)$/
// Thousands set apart by single spaces, as people write them and as Intl writes them for ru and kk
// (a no-break or narrow no-break space): a first group of one to three digits, then groups of three,
// then the fraction. Any other space ("12 34", "1 000 ,5") is no grouping anyone means: unreadable.
const GROUPED = /^[+-]?[0-9]{1,3}(?:[ \u00a0\u2009\u202f][0-9]{3})+(?:[.,][0-9]*)?$/
const SPACES = /[ \u00a0\u2009\u202f]/g
// Both separators: thousands set apart by one of them, the fraction after the other, which stands last
// ("20,241.33" as English writes it, "20.241,33" as much of Europe does). Any other mix ("1.2,3",
// "1,234,5.6", "1.234.5") is no number anyone means: unreadable.
const GROUPED_BY_COMMA = /^[+-]?[0-9]{1,3}(?:,[0-9]{3})+\.[0-9]*$/
const GROUPED_BY_POINT = /^[+-]?[0-9]{1,3}(?:\.[0-9]{3})+,[0-9]*$/
const GROUP_SEPARATOR = /[.,](?=.*[.,])/g

// The text without its grouping: spaces between thousands, or the first of two separators between them.
function ungrouped(text: string): string {
  if (GROUPED.test(text)) return text.replace(SPACES, '')
  if (GROUPED_BY_COMMA.test(text) || GROUPED_BY_POINT.test(text)) return text.replace(GROUP_SEPARATOR, '')
  return text
}

export function readTypedDecimal(text: string | number | null | undefined): TypedDecimal {
  const trimmed = text === null || text === undefined ? '' : String(text).trim()
  if (trimmed === '') return { kind: 'empty' }
  const plain = ungrouped(trimmed)
  if (!TYPED.test(plain)) return { kind: 'unreadable' }
  try {
    return { kind: 'number', value: normalizeDecimal(plain.replace(',', '.')) }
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

// What a quantity typed into a cart line asks for: nothing new, the line removed (zero, as "−" from one
// does), a new quantity, or text that is no quantity (empty, negative, not a number), which is not
// applied. Read as every other field reads: either separator, thousands set apart by spaces.
export type QuantityEdit = { kind: 'keep' } | { kind: 'remove' } | { kind: 'set'; value: string } | { kind: 'unreadable' }

export function quantityEdit(text: string, current: DecimalInput): QuantityEdit {
  const read = readTypedDecimal(text)
  if (read.kind !== 'number' || read.value.startsWith('-')) return { kind: 'unreadable' }
  if (read.value === '0') return { kind: 'remove' }
  if (read.value === normalizeDecimal(current)) return { kind: 'keep' }
  return { kind: 'set', value: read.value }
}

// A quantity being typed into a cart line: the text as typed and the line's quantity when the text last
// showed it. A text that still shows that quantity is no edit: the line's own quantity shows and counts,
// so something else that adds to the very line meanwhile (a scan into its field) is not undone.
export interface QuantityDraft {
  text: string
  from: string
}

export function draftIsEdit(draft: QuantityDraft, locale: string): boolean {
  return draft.text !== displayQuantity(draft.from, locale)
}

// The draft once `text` is typed (or put back) into the field of a line that now holds `quantity`.
export function retypedDraft(draft: QuantityDraft | null, text: string, quantity: DecimalInput, locale: string): QuantityDraft {
  const own = draft === null || text === displayQuantity(quantity, locale)
  return { text, from: own ? String(quantity) : draft.from }
}

// What the line's field shows.
export function draftShown(draft: QuantityDraft | null, quantity: DecimalInput, locale: string): string {
  return draft !== null && draftIsEdit(draft, locale) ? draft.text : displayQuantity(quantity, locale)
}
