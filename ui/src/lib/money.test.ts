// The money module: parsing limits, rounding half away from zero, the text forms, display per locale,
// exact quantity sums; a comparison with plain BigInt reference sums on seeded random decimals; and the
// sale cases the back end's own tests check too (tests/fixtures/money_cases.json).
import { describe, expect, it } from 'vitest'
import moneyCases from '../../../tests/fixtures/money_cases.json'
import {
  addQuantity,
  centsToString,
  compareDecimal,
  displayMoney,
  displayStoredMoney,
  divideDecimal,
  multiplyMoney,
  normalizeDecimal,
  parseDecimal,
  sumMoney,
  toCents,
  toCentsOrZero,
  type DecimalInput,
} from './money'

describe('parseDecimal', () => {
  it.each<[string, DecimalInput, bigint, number]>([
    ['a decimal comma', '1,5', 15n, 1],
    ['surrounding blanks', '  12.50 ', 1250n, 2],
    ['no integer digits', '.5', 5n, 1],
    ['no fraction digits after the point', '5.', 5n, 0],
    ['a plus sign', '+5', 5n, 0],
    ['a minus sign', '-0.05', -5n, 2],
    ['leading zeros', '0010.500', 10500n, 3],
    ['a positive exponent', '1e3', 1000n, 0],
    ['an exponent that leaves a scale', '12.345E1', 12345n, 2],
    ['a negative exponent', '25e-3', 25n, 3],
    ['the largest exponent', '1e100', 10n ** 100n, 0],
    ['a number', 0.25, 25n, 2],
  ])('reads %s', (_name, value, coefficient, scale) => {
    expect(parseDecimal(value)).toEqual({ coefficient, scale })
  })

  it.each<[string, DecimalInput, string]>([
    ['a comma and a point', '1,234.5', 'Invalid decimal'],
    ['a space between digit groups', '1 234', 'Invalid decimal'],
    ['a no-break space between digit groups', '1\u00a0234', 'Invalid decimal'],
    ['spaces only', '   ', 'Invalid decimal'],
    ['the empty text', '', 'Invalid decimal'],
    ['a lone point', '.', 'Invalid decimal'],
    ['a lone minus sign', '-', 'Invalid decimal'],
    ['an exponent without digits before it', 'e5', 'Invalid decimal'],
    ['an exponent without digits', '5e', 'Invalid decimal'],
    ['two signs', '--5', 'Invalid decimal'],
    ['non-ASCII digits', '\u0661\u0662', 'Invalid decimal'],
    ['a hexadecimal text', '0x10', 'Invalid decimal'],
    ['null', null, 'Invalid decimal'],
    ['not a number', Number.NaN, 'Invalid decimal'],
    ['an exponent past the scale limit', '1e101', 'Decimal out of range'],
    ['a fraction of 101 digits', `0.${'1'.repeat(101)}`, 'Decimal out of range'],
    ['a number of 201 digits', '1'.repeat(201), 'Decimal out of range'],
    ['an exponent beyond the safe integers', '1e-9007199254740992', 'Decimal out of range'],
  ])('refuses %s', (_name, value, message) => {
    expect(() => parseDecimal(value)).toThrow(new Error(message))
  })

  it('takes 200 characters and no more, even with a scale inside the limit', () => {
    expect(parseDecimal(`0.${'1'.repeat(195)}e96`).scale).toBe(99)
    expect(() => parseDecimal(`0.${'1'.repeat(196)}e96`)).toThrow(new Error('Decimal out of range'))
  })
})

describe('cents', () => {
  it.each<[string, DecimalInput, bigint]>([
    ['a decimal comma', '1,5', 150n],
    ['a half cent up', '2.345', 235n],
    ['a negative half cent away from zero', '-2.345', -235n],
    ['below a half cent', '2.344', 234n],
    ['a negative half cent with an odd cent', '-2.355', -236n],
    ['a whole number', '7', 700n],
    ['one fraction digit', '0.5', 50n],
    ['a tiny negative value', '-0.004', 0n],
    ['the empty text', '', 0n],
    ['null', null, 0n],
  ])('toCents of %s', (_name, value, cents) => {
    expect(toCents(value)).toBe(cents)
  })

  it('toCents passes the parse errors on; toCentsOrZero gives 0 for them', () => {
    expect(() => toCents('   ')).toThrow(new Error('Invalid decimal'))
    expect(() => toCents('1e101')).toThrow(new Error('Decimal out of range'))
    expect(toCentsOrZero('   ')).toBe(0n)
    expect(toCentsOrZero('1e101')).toBe(0n)
    expect(toCentsOrZero('12.345')).toBe(1235n)
  })

  it.each<[string, bigint, boolean, string]>([
    ['an amount', 12345n, false, '123.45'],
    ['whole units with trim', 12300n, true, '123'],
    ['ten cents with trim', 12310n, true, '123.1'],
    ['a negative amount below one', -5n, false, '-0.05'],
    ['zero with trim', 0n, true, '0'],
    ['zero', 0n, false, '0.00'],
    ['a large amount', 10n ** 30n + 7n, false, `${10n ** 28n}.07`],
  ])('centsToString of %s', (_name, cents, trim, text) => {
    expect(centsToString(cents, trim)).toBe(text)
  })
})

describe('arithmetic', () => {
  it.each<[string, DecimalInput, DecimalInput, string]>([
    ['a product rounded once', '3', '0.335', '1.01'],
    ['both cent digits kept', '2', '1.5', '3.00'],
    ['a negative product below half a cent is zero without a sign', '-0.001', '1', '0.00'],
    ['a negative half cent', '-1', '0.005', '-0.01'],
    ['numbers from the cart', 0.5, 3, '1.50'],
  ])('multiplyMoney: %s', (_name, a, b, product) => {
    expect(multiplyMoney(a, b)).toBe(product)
  })

  it.each<[string, DecimalInput, DecimalInput, number | undefined, string]>([
    ['a repeating quotient at 4 places', '10', '3', undefined, '3.3333'],
    ['a half up at 0 places', '2', '3', 0, '1'],
    ['a negative half away from zero', '-1', '8', 2, '-0.13'],
    ['an exact quotient without trailing zeros', '7.5', '2.5', 4, '3'],
    ['a zero dividend with a negative divisor', '0', '-3', 2, '0'],
    ['both negative', '-1', '-3', 28, `0.${'3'.repeat(28)}`],
  ])('divideDecimal: %s', (_name, a, b, places, quotient) => {
    expect(divideDecimal(a, b, places)).toBe(quotient)
  })

  it.each<[string, DecimalInput, number, string]>([
    ['a zero divisor', '0', 4, 'Division by zero'],
    ['a zero divisor with a scale', '-0.00', 4, 'Division by zero'],
    ['29 places', '3', 29, 'Invalid precision'],
    ['negative places', '3', -1, 'Invalid precision'],
    ['fractional places', '3', 1.5, 'Invalid precision'],
  ])('divideDecimal refuses %s', (_name, b, places, message) => {
    expect(() => divideDecimal('1', b, places)).toThrow(new Error(message))
  })

  it.each<[string, DecimalInput[], string]>([
    ['each value rounded to cents', ['1.005', '2'], '3.01'],
    ['an empty list', [], '0.00'],
    ['empty texts and null as zero', ['', null, '1'], '1.00'],
  ])('sumMoney: %s', (_name, values, sum) => {
    expect(sumMoney(values)).toBe(sum)
  })

  it('sumMoney fails on the first invalid value', () => {
    expect(() => sumMoney(['1', 'x', '1e101'])).toThrow(new Error('Invalid decimal'))
  })

  it.each<[string, DecimalInput, DecimalInput, -1 | 0 | 1]>([
    ['different scales, same value', '1.50', '1.5', 0],
    ['minus zero and zero', '-0.00', '0', 0],
    ['the longer fraction smaller', '0.1234', '0.2', -1],
    ['negative values', '-1', '-2', 1],
    ['an exponent', '1e3', '999.99', 1],
  ])('compareDecimal: %s', (_name, a, b, order) => {
    expect(compareDecimal(a, b)).toBe(order)
  })

  it.each<[string, DecimalInput, string]>([
    ['leading and trailing zeros', '0010.500', '10.5'],
    ['minus zero', '-0.00', '0'],
    ['a fraction below one', '-.050', '-0.05'],
    ['an exponent', '1.5e3', '1500'],
    ['a negative exponent', '15e-4', '0.0015'],
  ])('normalizeDecimal: %s', (_name, value, text) => {
    expect(normalizeDecimal(value)).toBe(text)
  })

  it.each<[string, DecimalInput, DecimalInput, string]>([
    ['a weight plus one piece', '1.57', '1', '2.57'],
    ['tenths that binary floating point cannot hold', '0.1', '0.2', '0.3'],
    ['trailing zeros dropped', '1.50', '0.50', '2'],
    ['a number and a text', 1.25, '1', '2.25'],
  ])('addQuantity: %s', (_name, a, b, sum) => {
    expect(addQuantity(a, b)).toBe(sum)
  })
})

describe('displayMoney', () => {
  it.each<[string, DecimalInput, string, number, string]>([
    ['English grouping', '1234567.5', 'en', 0, '1,234,567.5'],
    ['Russian grouping and comma', '1234567.5', 'ru', 2, '1\u00a0234\u00a0567,50'],
    ['Kazakh grouping and comma', '1234567.5', 'kk', 0, '1\u00a0234\u00a0567,5'],
    ['both digits for minimum 2', '10', 'ru', 2, '10,00'],
    ['no fraction for minimum 0', '10.00', 'ru', 0, '10'],
    ['one digit for minimum 1', '10', 'en', 1, '10.0'],
    ['a minimum above 2', '10.5', 'en', 5, '10.50'],
    ['cents rounded first', '2.345', 'en', 0, '2.35'],
    ['a negative amount', '-1234.05', 'en', 0, '-1,234.05'],
    ['a tiny negative amount without a sign', '-0.004', 'ru', 2, '0,00'],
    ['an unreadable text unchanged', 'abc', 'ru', 2, 'abc'],
    ['an invalid locale tag', '1234.5', 'not a locale!', 2, '1234.5'],
  ])('%s', (_name, value, locale, minFraction, text) => {
    expect(displayMoney(value, locale, minFraction)).toBe(text)
  })

  it('defaults to Russian without a minimum', () => {
    expect(displayMoney('1234.50')).toBe('1\u00a0234,5')
  })

  // A cost per unit as stored: its own digits, never cut to cents or padded.
  it.each<[string, DecimalInput, string, string]>([
    ['four stored digits kept', '10.3333', 'ru', '10,3333'],
    ['trailing zero kept', '7.50', 'kk', '7,50'],
    ['a whole amount', '1234567', 'ru', '1\u00a0234\u00a0567'],
    ['English point and grouping', '1234.0625', 'en', '1,234.0625'],
    ['a leading zero', '0.005', 'ru', '0,005'],
    ['a negative amount', '-12.5', 'en', '-12.5'],
    ['an unreadable text unchanged', 'abc', 'ru', 'abc'],
  ])('stored digits: %s', (_name, value, locale, text) => {
    expect(displayStoredMoney(value, locale)).toBe(text)
  })

  it('builds one number format per locale', () => {
    const original = Intl.NumberFormat
    let built = 0
    const counting = function (...args: ConstructorParameters<typeof Intl.NumberFormat>) {
      built += 1
      return new original(...args)
    } as unknown as typeof Intl.NumberFormat
    Intl.NumberFormat = counting
    try {
      // A locale no other test uses, so the cache starts empty for it.
      for (let i = 0; i < 5; i += 1) displayMoney(`${i}.5`, 'en-GB', 2)
      const afterFirst = built
      for (let i = 0; i < 5; i += 1) displayMoney(`${i}.5`, 'en-GB', 2)
      expect(afterFirst).toBeGreaterThan(0)
      expect(afterFirst).toBeLessThanOrEqual(2)
      expect(built).toBe(afterFirst)
    } finally {
      Intl.NumberFormat = original
    }
  })
})

// Straightforward reference sums: every value held as an integer count of 10^-UNIT_SCALE, results
// rounded by floor division of the doubled magnitude.
describe('compared with BigInt reference sums', () => {
  const UNIT_SCALE = 12

  function mulberry32(seed: number): () => number {
    let state = seed >>> 0
    return () => {
      state = (state + 0x6d2b79f5) >>> 0
      let t = state
      t = Math.imul(t ^ (t >>> 15), t | 1)
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296
    }
  }

  const random = mulberry32(20240611)
  const pick = (n: number) => Math.floor(random() * n)
  const digits = (n: number) => Array.from({ length: n }, () => String(pick(10))).join('')

  interface Sample {
    text: string
    units: bigint
  }

  // A decimal text of up to 12 integer and 6 fraction digits in the shapes the screens meet (signs,
  // leading and trailing zeros, a decimal comma), with its value in units.
  function sample(): Sample {
    const negative = pick(3) === 0
    const whole = digits(pick(13))
    const fraction = digits(pick(7))
    const intText = whole === '' && fraction === '' ? '0' : whole
    const units = BigInt((intText || '0') + fraction.padEnd(UNIT_SCALE, '0'))
    const point = fraction === '' && pick(2) === 0 ? '' : pick(4) === 0 ? ',' : '.'
    const sign = negative ? '-' : pick(5) === 0 ? '+' : ''
    return { text: `${sign}${pick(4) === 0 ? '0' : ''}${intText}${point}${fraction}`, units: negative ? -units : units }
  }

  const magnitude = (n: bigint) => (n < 0n ? -n : n)
  // n / d rounded half away from zero, d > 0.
  function roundDiv(n: bigint, d: bigint): bigint {
    const q = (2n * magnitude(n) + d) / (2n * d)
    return n < 0n ? -q : q
  }
  function writeUnits(units: bigint, scale: number): string {
    const m = magnitude(units)
    const whole = (m / 10n ** BigInt(scale)).toString()
    const fraction = (m % 10n ** BigInt(scale)).toString().padStart(scale, '0').replace(/0+$/, '')
    const text = fraction ? `${whole}.${fraction}` : whole
    return units < 0n && text !== '0' ? `-${text}` : text
  }
  const unitsPerCent = 10n ** BigInt(UNIT_SCALE - 2)
  const centsOf = (units: bigint) => roundDiv(units, unitsPerCent)
  const money = (cents: bigint) => {
    const text = writeUnits(cents, 2)
    const [whole, fraction = ''] = text.split('.')
    return `${whole}.${fraction.padEnd(2, '0')}`
  }

  const pairs = Array.from({ length: 300 }, () => [sample(), sample()] as const)

  it('multiplies, compares, normalizes and divides as the reference does', () => {
    for (const [a, b] of pairs) {
      const context = `${a.text} and ${b.text}`
      const product = roundDiv(a.units * b.units, unitsPerCent * 10n ** BigInt(UNIT_SCALE))
      expect(multiplyMoney(a.text, b.text), context).toBe(money(product))
      expect(compareDecimal(a.text, b.text), context).toBe(a.units < b.units ? -1 : a.units > b.units ? 1 : 0)
      expect(normalizeDecimal(a.text), context).toBe(writeUnits(a.units, UNIT_SCALE))
      expect(addQuantity(a.text, b.text), context).toBe(writeUnits(a.units + b.units, UNIT_SCALE))
      if (b.units === 0n) continue
      const places = pick(29)
      const quotient = roundDiv(magnitude(a.units) * 10n ** BigInt(places), magnitude(b.units))
      expect(divideDecimal(a.text, b.text, places), `${context} at ${places}`).toBe(
        writeUnits(a.units < 0n !== b.units < 0n ? -quotient : quotient, places),
      )
    }
  })

  it('sums money as the reference does', () => {
    for (let i = 0; i < 50; i += 1) {
      const values = pairs.slice(i * 6, i * 6 + pick(6)).flat()
      const expected = values.reduce((sum, v) => sum + centsOf(v.units), 0n)
      expect(sumMoney(values.map((v) => v.text)), values.map((v) => v.text).join(' ')).toBe(money(expected))
    }
  })
})

// The same cases run through the back end's sale recording (tests/sales/sale_money_cases_test.cpp).
describe('shared sale money cases', () => {
  interface Line {
    quantity: string
    price: string
    lineTotal: string
    quantityParts?: string[]
  }
  const sales: { name: string; lines: Line[]; total: string }[] = moneyCases.sales

  it.each(sales.map((sale) => [sale.name, sale] as const))('%s', (_name, sale) => {
    for (const line of sale.lines) {
      if (line.quantityParts) expect(addQuantity(line.quantityParts[0], line.quantityParts[1])).toBe(line.quantity)
      expect(multiplyMoney(line.quantity, line.price)).toBe(line.lineTotal)
    }
    expect(sumMoney(sale.lines.map((line) => multiplyMoney(line.quantity, line.price)))).toBe(sale.total)
  })
})
