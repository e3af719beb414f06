// The three catalogs must hold one key set with one set of placeholder names per key, and no text may
// use a character that the message syntax would read as something other than text.
import { describe, expect, it } from 'vitest'
import { catalogs, createCatalogI18n, hasKey, LOCALES, russianPlural, storedLocale } from './index'

function flatten(tree: Record<string, unknown>, prefix = ''): Map<string, string> {
  const out = new Map<string, string>()
  for (const [name, value] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${name}` : name
    if (typeof value === 'string') out.set(key, value)
    else for (const [k, v] of flatten(value as Record<string, unknown>, key)) out.set(k, v)
  }
  return out
}

const flat = Object.fromEntries(LOCALES.map((l) => [l, flatten(catalogs[l] as Record<string, unknown>)])) as Record<string, Map<string, string>>
const placeholders = (text: string) => [...text.matchAll(/\{([A-Za-z]+)\}/g)].map((m) => m[1]).sort()

// The texts that are a count's noun in its forms.
const PLURALS = new Set(['pos.park_items'])

describe('catalogs', () => {
  it('hold the same 413 keys in every language', () => {
    const ru = [...flat.ru.keys()].sort()
    expect(ru).toHaveLength(413)
    for (const l of LOCALES) expect([...flat[l].keys()].sort()).toEqual(ru)
  })

  it('keep keys two to four names long', () => {
    for (const key of flat.ru.keys()) expect(key.split('.').length, key).toBeGreaterThanOrEqual(2)
    for (const key of flat.ru.keys()) expect(key.split('.').length, key).toBeLessThanOrEqual(4)
  })

  it('use the same placeholder names in every language', () => {
    for (const [key, text] of flat.ru)
      for (const l of LOCALES) expect(placeholders(flat[l].get(key)!), `${l} ${key}`).toEqual(placeholders(text))
  })

  it('hold no reserved character of the message syntax outside a placeholder', () => {
    for (const l of LOCALES)
      for (const [key, text] of flat[l]) {
        const bare = text.replace(/\{[A-Za-z]+\}/g, '')
        expect(bare, `${l} ${key}`).not.toMatch(PLURALS.has(key) ? /[@${}]/ : /[@$|{}]/)
      }
  })

  it('render every text as written, placeholders filled', () => {
    for (const l of LOCALES) {
      const { global } = createCatalogI18n(l)
      for (const [key, text] of flat[l]) {
        if (PLURALS.has(key)) continue
        const values = Object.fromEntries(placeholders(text).map((p) => [p, `<${p}>`]))
        const expected = text.replace(/\{([A-Za-z]+)\}/g, (_, p) => `<${p}>`)
        expect(global.t(key, values), `${l} ${key}`).toBe(expected)
      }
    }
  })
})

describe('a count\'s noun agrees with its number', () => {
  it.each([
    ['ru', 1, 'товар'],
    ['ru', 2, 'товара'],
    ['ru', 4, 'товара'],
    ['ru', 5, 'товаров'],
    ['ru', 11, 'товаров'],
    ['ru', 12, 'товаров'],
    ['ru', 14, 'товаров'],
    ['ru', 21, 'товар'],
    ['ru', 22, 'товара'],
    ['ru', 111, 'товаров'],
    ['ru', 0, 'товаров'],
    ['ru', 1.5, 'товара'],
    ['kk', 1, 'тауар'],
    ['kk', 5, 'тауар'],
    ['en', 1, 'item'],
    ['en', 2, 'items'],
    ['en', 0, 'items'],
  ])('%s %s', (l, n, text) => {
    expect(createCatalogI18n(l).global.t('pos.park_items', n)).toBe(text)
  })

  it('never picks a form the text does not have', () => {
    expect(russianPlural(5, 2)).toBe(1)
    expect(russianPlural(-2, 3)).toBe(1)
  })
})

describe('language', () => {
  it.each([
    ['nothing stored', null, 'ru'],
    ['kk stored', 'kk', 'kk'],
    ['an unknown code is kept', 'de', 'de'],
  ])('%s', (_name, stored, expected) => {
    expect(storedLocale({ getItem: () => stored })).toBe(expected)
  })

  it('an unknown language shows Russian texts and a missing key shows the key', () => {
    const { global } = createCatalogI18n('de')
    expect(global.t('auth.locked_out', { secs: 30 })).toBe('Слишком много попыток. Повторите через 30 с.')
    expect(global.t('no.such_key')).toBe('no.such_key')
  })

  it('an unreadable storage means Russian', () => {
    expect(
      storedLocale({
        getItem: () => {
          throw new Error('denied')
        },
      }),
    ).toBe('ru')
  })
})

describe('hasKey', () => {
  it.each([
    ['a message', 'errors.price', 'ru', true],
    ['a group is not a message', 'errors', 'ru', false],
    ['an inherited property is not a key', 'constructor', 'ru', false],
    ['nor deeper down', 'errors.toString', 'en', false],
    ['an unknown language holds nothing', 'errors.price', 'de', false],
  ])('%s', (_name, key, locale, expected) => {
    expect(hasKey(key, locale)).toBe(expected)
  })
})
