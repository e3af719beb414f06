// The banner's words read in each language after they were made: what was made in one language is
// written in the language current when it is shown, quantities with that language's separator, while a
// code passed through and a text that is no mapped error stay as they came.
import { afterEach, describe, expect, it } from 'vitest'
import { toLocalizedError } from '../api/invoke'
import { catalogs, LOCALES, setLocale, translate, type KnownLocale } from '../i18n'
import { failurePart, noticeText, type NoticePart } from './posNotice'
import { displayQuantity } from './quantity'

// A key's text read straight from a catalog, its placeholders filled.
function text(locale: KnownLocale, key: string, values: Record<string, string> = {}): string {
  let node: unknown = catalogs[locale]
  for (const name of key.split('.')) node = (node as Record<string, unknown>)[name]
  if (typeof node !== 'string') throw new Error(`no text for ${key}`)
  return node.replace(/\{([A-Za-z]+)\}/g, (whole, name: string) => values[name] ?? whole)
}

// Made while Russian is the language, as the screen makes them when a refusal comes.
function madeInRussian(make: () => NoticePart[]): NoticePart[] {
  setLocale('ru', null)
  return make()
}

const decimal = { ru: '0,5', kk: '0,5', en: '0.5' }

const rows: { name: string; parts: () => NoticePart[]; shown: (locale: KnownLocale) => string }[] = [
  {
    name: 'a stock refusal with its quantities',
    parts: () => [{ key: 'pos.errors.insufficient_stock', values: { name: 'Кефир' }, quantities: { available: '0.5', inCart: '2' } }],
    shown: (l) => text(l, 'pos.errors.insufficient_stock', { name: 'Кефир', available: decimal[l], inCart: '2' }),
  },
  {
    name: 'a key without values',
    parts: () => [{ key: 'errors.payment' }],
    shown: (l) => text(l, 'errors.payment'),
  },
  {
    name: 'a back-end refusal mapped to a key',
    parts: () => [failurePart(toLocalizedError({ type: 'Validation', message: 'Недостаточно товара на складе' }))],
    shown: (l) => text(l, 'errors.insufficient_stock'),
  },
  {
    name: 'a sale stored whose receipt could not be read',
    parts: () => [{ key: 'pos.sale_created' }, failurePart(toLocalizedError({ type: 'Database', message: 'error returned from database: disk I/O error' }))],
    shown: (l) => `${text(l, 'pos.sale_created')}. ${text(l, 'errors.database')}`,
  },
  {
    name: 'a code the wrapper passes through',
    parts: () => [failurePart(toLocalizedError('TOO_MANY_ATTEMPTS:30'))],
    shown: () => 'TOO_MANY_ATTEMPTS:30',
  },
  {
    name: 'a failure that is no mapped error',
    parts: () => [failurePart(new TypeError('x is undefined'))],
    shown: () => 'x is undefined',
  },
  { name: 'nothing', parts: () => [], shown: () => '' },
]

afterEach(() => setLocale('ru', null))

describe('noticeText', () => {
  it.each(rows)('$name: in the language current when shown', ({ parts, shown }) => {
    const made = madeInRussian(parts)
    for (const locale of LOCALES) {
      setLocale(locale, null)
      expect(noticeText(made, translate, (value) => displayQuantity(value, locale)), locale).toBe(shown(locale))
    }
  })
})
