// The message catalogs and the current language. The language comes from local storage ("varno_locale")
// at page load, "ru" when nothing is stored; a stored code that is none of ours is kept as the language
// (every text then comes from the Russian fallback) but never reaches Intl, which would throw on junk.
import { createI18n, type MessageCompiler } from 'vue-i18n'
import ru from '../locales/ru.json'
import kk from '../locales/kk.json'
import en from '../locales/en.json'

export const LOCALE_STORAGE_KEY = 'varno_locale'
export const FALLBACK_LOCALE = 'ru'
export const LOCALES = ['ru', 'kk', 'en'] as const
export type KnownLocale = (typeof LOCALES)[number]

export type Catalog = typeof ru
export const catalogs: Record<KnownLocale, Catalog> = { ru, kk, en }

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null
  } catch {
    return null
  }
}

// The stored language, whatever it is; "ru" when nothing is stored or storage cannot be read.
export function storedLocale(store: Pick<Storage, 'getItem'> | null = storage()): string {
  try {
    const value = store?.getItem(LOCALE_STORAGE_KEY)
    return value === null || value === undefined ? FALLBACK_LOCALE : value
  } catch {
    return FALLBACK_LOCALE
  }
}

export function isKnownLocale(code: string): code is KnownLocale {
  return (LOCALES as readonly string[]).includes(code)
}

// Our texts are plain: a name in braces is a placeholder and every other character, a backslash included,
// is shown as written. The library's own syntax would read "\\" in the printer hint as an escape. The one
// exception is a count's noun: forms set apart by " | " (Russian: one, few, many), chosen by the number
// the caller passes.
const PLACEHOLDER = /\{([A-Za-z]+)\}/g
const FORMS = /\s*\|\s*/

function filled(message: string, values: Record<string, unknown>): string {
  return message.replace(PLACEHOLDER, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  )
}

interface Context {
  values?: Record<string, unknown>
  plural: (forms: string[]) => string
}

export const plainMessageCompiler: MessageCompiler = (message, { key }) => {
  if (typeof message !== 'string') return () => key
  if (message.includes('|')) {
    const forms = message.split(FORMS)
    return (ctx: unknown) => {
      const c = ctx as Context
      return filled(c.plural(forms), c.values ?? {})
    }
  }
  if (!message.includes('{')) return () => message
  return (ctx: unknown) => filled(message, (ctx as Context).values ?? {})
}

// Which of a Russian noun's three forms goes with a number: 1, 21, 101 товар; 2-4, 22-24 товара;
// 0, 5-20, 25-30 товаров; a fraction (1,5 кг) takes the second form. With fewer forms, the last one.
export function russianPlural(choice: number, forms: number): number {
  const n = Math.abs(choice)
  let index: number
  if (!Number.isInteger(n)) index = 1
  else if (n % 10 === 1 && n % 100 !== 11) index = 0
  else if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14)) index = 1
  else index = 2
  return Math.min(index, forms - 1)
}

export function createCatalogI18n(locale: string) {
  return createI18n<[Catalog], string, false>({
    legacy: false,
    globalInjection: true,
    locale,
    fallbackLocale: FALLBACK_LOCALE,
    messages: catalogs,
    messageCompiler: plainMessageCompiler,
    // Kazakh and English nouns: one form, and English's item | items as the library chooses them.
    pluralRules: { ru: russianPlural, kk: () => 0 },
    missingWarn: false,
    fallbackWarn: false,
  })
}

export const i18n = createCatalogI18n(storedLocale())

// The current language code as chosen (possibly an unknown one).
export function currentLocale(): string {
  return i18n.global.locale.value
}

// The language to hand to Intl formatters: the current one when it is ours, else Russian.
export function intlLocale(code: string = currentLocale()): KnownLocale {
  return isKnownLocale(code) ? code : FALLBACK_LOCALE
}

// Switches every text on screen at once and remembers the choice for the next start; a storage that
// cannot be written still leaves the running page in the new language.
export function setLocale(code: KnownLocale, store: Pick<Storage, 'setItem'> | null = storage()): void {
  i18n.global.locale.value = code
  markDocumentLanguage(code)
  try {
    store?.setItem(LOCALE_STORAGE_KEY, code)
  } catch {
    // Nothing to keep it in: it holds for this page only.
  }
}

// The page's `<html lang>` names the language its texts are in: an unknown code shows Russian texts, so
// the page says "ru" then.
export function markDocumentLanguage(code: string = currentLocale(), root: { lang: string } | null = globalThis.document?.documentElement ?? null): void {
  if (root) root.lang = intlLocale(code)
}

// A key's text in the current language, else in Russian, else the key itself.
export function translate(key: string, values?: Record<string, unknown>): string {
  return values ? i18n.global.t(key, values) : i18n.global.t(key)
}

// Whether the current language's own catalog holds the key (no fallback).
// Walks own properties only, so a back-end text such as "constructor" is never taken for a key.
export function hasKey(key: string, locale: string = currentLocale()): boolean {
  if (!isKnownLocale(locale)) return false
  let node: unknown = catalogs[locale]
  for (const name of key.split('.')) {
    if (node === null || typeof node !== 'object' || !Object.hasOwn(node, name)) return false
    node = (node as Record<string, unknown>)[name]
  }
  return typeof node === 'string'
}
