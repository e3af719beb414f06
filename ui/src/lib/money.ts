// Exact decimal arithmetic for amounts, prices, costs and quantities. They travel as decimal texts and
// are computed here on integers of unlimited size (BigInt), never in binary floating point: money in
// whole cents rounded half away from zero, other decimals with their own fraction digits. No state apart
// from the cache of number formats, which only saves work.

// A value whose text form is a decimal: a text from the back end or an input field, or a number.
export type DecimalInput = string | number | null | undefined

// coefficient × 10^-scale; the scale is 0 or more.
export interface DecimalValue {
  coefficient: bigint
  scale: number
}

const INVALID = 'Invalid decimal'
const OUT_OF_RANGE = 'Decimal out of range'
const INVALID_PRECISION = 'Invalid precision'
const DIVISION_BY_ZERO = 'Division by zero'

const MAX_TEXT_LENGTH = 200
const MAX_SCALE = 100
const MAX_EXPONENT = BigInt(Number.MAX_SAFE_INTEGER)
const MAX_DIVISION_PLACES = 28

// Sign, integer digits, fraction digits, exponent; ASCII digits only.
const DECIMAL_TEXT = /^([+-]?)([0-9]*)(?:\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?$/

function pow10(n: number): bigint {
  return 10n ** BigInt(n)
}

function abs(n: bigint): bigint {
  return n < 0n ? -n : n
}

export function parseDecimal(value: DecimalInput): DecimalValue {
  // A decimal comma typed in a field is read as the point; only the first, so "1,234.5" stays invalid.
  const text = String(value).trim().replace(',', '.')
  const match = DECIMAL_TEXT.exec(text)
  if (!match) throw new Error(INVALID)
  const [, sign, whole, fraction = '', exponentText] = match
  if (whole === '' && fraction === '') throw new Error(INVALID)
  if (text.length > MAX_TEXT_LENGTH) throw new Error(OUT_OF_RANGE)
  const exponent = exponentText === undefined ? 0n : BigInt(exponentText)
  if (abs(exponent) > MAX_EXPONENT) throw new Error(OUT_OF_RANGE)
  const scale = BigInt(fraction.length) - exponent
  if (scale < BigInt(-MAX_SCALE) || scale > BigInt(MAX_SCALE)) throw new Error(OUT_OF_RANGE)
  const coefficient = BigInt((sign === '-' ? '-' : '') + (whole || '0') + fraction)
  if (scale < 0n) return { coefficient: coefficient * pow10(Number(-scale)), scale: 0 }
  return { coefficient, scale: Number(scale) }
}

// Both coefficients at the larger of the two scales.
function aligned(a: DecimalValue, b: DecimalValue): [bigint, bigint, number] {
  const scale = Math.max(a.scale, b.scale)
  return [a.coefficient * pow10(scale - a.scale), b.coefficient * pow10(scale - b.scale), scale]
}

function roundToCents({ coefficient, scale }: DecimalValue): bigint {
  if (scale <= 2) return coefficient * pow10(2 - scale)
  const d = pow10(scale - 2)
  const cents = (abs(coefficient) + d / 2n) / d
  return coefficient < 0n ? -cents : cents
}

// The exact value without exponent, leading zeros or trailing fraction zeros; a zero has no sign.
function writeDecimal(coefficient: bigint, scale: number): string {
  let digits = abs(coefficient).toString().padStart(scale + 1, '0')
  if (scale > 0) {
    digits = `${digits.slice(0, -scale)}.${digits.slice(-scale)}`.replace(/0+$/, '').replace(/\.$/, '')
  }
  return coefficient < 0n ? `-${digits}` : digits
}

export function toCents(value: DecimalInput): bigint {
  if (value === null || value === undefined || value === '') return 0n
  return roundToCents(parseDecimal(value))
}

export function toCentsOrZero(value: DecimalInput): bigint {
  try {
    return toCents(value)
  } catch {
    return 0n
  }
}

export function centsToString(cents: bigint, trim = false): string {
  const magnitude = abs(cents)
  let text = `${magnitude / 100n}.${(magnitude % 100n).toString().padStart(2, '0')}`
  if (trim) text = text.replace(/0+$/, '').replace(/\.$/, '')
  return cents < 0n ? `-${text}` : text
}

export function multiplyMoney(a: DecimalInput, b: DecimalInput): string {
  const x = parseDecimal(a)
  const y = parseDecimal(b)
  return centsToString(roundToCents({ coefficient: x.coefficient * y.coefficient, scale: x.scale + y.scale }))
}

export function normalizeDecimal(value: DecimalInput): string {
  const { coefficient, scale } = parseDecimal(value)
  return writeDecimal(coefficient, scale)
}

export function compareDecimal(a: DecimalInput, b: DecimalInput): -1 | 0 | 1 {
  return compareDecimalValues(parseDecimal(a), parseDecimal(b))
}

// The same order over values already read, for a sort that reads each text once.
export function compareDecimalValues(a: DecimalValue, b: DecimalValue): -1 | 0 | 1 {
  const [x, y] = aligned(a, b)
  return x < y ? -1 : x > y ? 1 : 0
}

export function divideDecimal(a: DecimalInput, b: DecimalInput, places = 4): string {
  if (!Number.isInteger(places) || places < 0 || places > MAX_DIVISION_PLACES) throw new Error(INVALID_PRECISION)
  const x = parseDecimal(a)
  const y = parseDecimal(b)
  if (y.coefficient === 0n) throw new Error(DIVISION_BY_ZERO)
  const n = x.coefficient * pow10(y.scale + places)
  const m = y.coefficient * pow10(x.scale)
  let q = abs(n) / abs(m)
  if (2n * (abs(n) % abs(m)) >= abs(m)) q += 1n
  return writeDecimal(n < 0n !== m < 0n ? -q : q, places)
}

export function sumMoney(values: readonly DecimalInput[]): string {
  let cents = 0n
  for (const value of values) cents += toCents(value)
  return centsToString(cents)
}

// The exact sum as a decimal text: cart quantities stay texts, so 1.57 plus 1 is "2.57", never a double.
export function addQuantity(a: DecimalInput, b: DecimalInput): string {
  const [x, y, scale] = aligned(parseDecimal(a), parseDecimal(b))
  return writeDecimal(x + y, scale)
}

interface LocaleFormat {
  whole: Intl.NumberFormat
  decimal: string
}

// One format per locale for the life of the page: building an Intl.NumberFormat is slow in WebKit and
// amounts are shown in every row of every list. An invalid tag is remembered as null.
const formats = new Map<string, LocaleFormat | null>()

function localeFormat(locale: string): LocaleFormat | null {
  let format = formats.get(locale)
  if (format === undefined) {
    try {
      const whole = new Intl.NumberFormat(locale, { maximumFractionDigits: 0 })
      const decimal =
        new Intl.NumberFormat(locale).formatToParts(1.1).find((part) => part.type === 'decimal')?.value ?? '.'
      format = { whole, decimal }
    } catch {
      format = null
    }
    formats.set(locale, format)
  }
  return format
}

// The separator the locale writes between whole and fraction digits ("," in ru and kk, "." in en); "."
// for a tag the engine cannot read.
export function decimalSeparator(locale: string): string {
  return localeFormat(locale)?.decimal ?? '.'
}

export function displayMoney(value: DecimalInput, locale = 'ru', minFraction = 0): string {
  try {
    const format = localeFormat(locale)
    if (!format) return String(value)
    const cents = toCents(value)
    const magnitude = abs(cents)
    const keep = minFraction >= 2 ? 2 : minFraction >= 1 ? 1 : 0
    let fraction = (magnitude % 100n).toString().padStart(2, '0')
    while (fraction.length > keep && fraction.endsWith('0')) fraction = fraction.slice(0, -1)
    const text = format.whole.format(magnitude / 100n) + (fraction ? format.decimal + fraction : '')
    return cents < 0n ? `-${text}` : text
  } catch {
    return String(value)
  }
}

// Money as a person sees it everywhere: grouped, the language's separator, always two decimals, and the
// tenge sign ("1 250,50 ₸", "-851,00 ₸", "10,003,641.49 ₸" in en).
export const TENGE = ' ₸'

export function formatMoney(value: DecimalInput, locale: string): string {
  return displayMoney(value, locale, 2) + TENGE
}

// A stored amount with the digits it was stored with (a cost per unit of 10.3333 stays 10,3333, 7.50
// stays 7,50), grouped and separated as money is in the language; a text that is not a decimal is shown
// as it came.
export function displayStoredMoney(value: DecimalInput, locale = 'ru'): string {
  try {
    const format = localeFormat(locale)
    if (!format) return String(value)
    const { coefficient, scale } = parseDecimal(value)
    const magnitude = abs(coefficient)
    const fraction = scale > 0 ? format.decimal + (magnitude % pow10(scale)).toString().padStart(scale, '0') : ''
    const text = format.whole.format(magnitude / pow10(scale)) + fraction
    return coefficient < 0n ? `-${text}` : text
  } catch {
    return String(value)
  }
}

// A count (sales, receipts, items) grouped as money is grouped in the language ("10 657"); not a whole
// number, it is shown as it came.
export function displayCount(value: number, locale = 'ru'): string {
  return Number.isSafeInteger(value) ? displayMoney(String(value), locale, 0) : String(value)
}
