// Calendar dates as a person reads and types them in the interface language: day, month, year in Russian
// and Kazakh ("16.12.2025"), month/day/year in English ("12/16/2025"), whatever the web engine's own
// locale would put in a date field. The value behind the field stays "YYYY-MM-DD". No Vue here.
import { intlLocale, type KnownLocale } from '../i18n'
import { isoDate } from './localTime'

export interface DateOrder {
  // Where day, month and year stand in a typed date.
  parts: readonly ('day' | 'month' | 'year')[]
  separator: string
}

const ORDERS: Record<KnownLocale, DateOrder> = {
  ru: { parts: ['day', 'month', 'year'], separator: '.' },
  kk: { parts: ['day', 'month', 'year'], separator: '.' },
  en: { parts: ['month', 'day', 'year'], separator: '/' },
}

export function dateOrder(locale: string): DateOrder {
  return ORDERS[intlLocale(locale)]
}

const ISO = /^(\d{4})-(\d{2})-(\d{2})$/

function isCalendarDate(year: number, month: number, day: number): boolean {
  if (year < 1 || month < 1 || month > 12 || day < 1) return false
  return day <= new Date(Date.UTC(year, month, 0)).getUTCDate()
}

// "YYYY-MM-DD" in the language's order; any other text is shown as it is.
export function formatDateField(iso: string, locale: string): string {
  const m = ISO.exec(iso)
  if (!m) return iso
  const values = { year: m[1], month: m[2], day: m[3] }
  const { parts, separator } = dateOrder(locale)
  return parts.map((p) => values[p]).join(separator)
}

// The "YYYY-MM-DD" a typed date names, or null when it names none. Day, month and year come in the
// language's order, separated by ".", "/", "-" or blanks; a two-digit year is of this century. A date in
// the "YYYY-MM-DD" form is read as such in every language.
export function parseDateField(text: string, locale: string): string | null {
  const trimmed = text.trim()
  const iso = ISO.exec(trimmed)
  if (iso) return isCalendarDate(Number(iso[1]), Number(iso[2]), Number(iso[3])) ? trimmed : null
  const fields = trimmed.split(/\s*[./-]\s*|\s+/)
  if (fields.length !== 3 || !fields.every((f) => /^\d+$/.test(f))) return null
  const { parts } = dateOrder(locale)
  const value = (name: 'day' | 'month' | 'year') => fields[parts.indexOf(name)]
  const [day, month, yearText] = [value('day'), value('month'), value('year')]
  if (day.length > 2 || month.length > 2 || (yearText.length !== 2 && yearText.length !== 4)) return null
  const year = yearText.length === 2 ? 2000 + Number(yearText) : Number(yearText)
  if (!isCalendarDate(year, Number(month), Number(day))) return null
  return isoDate(year, Number(month), Number(day))
}

// A period in the language's date order: one date for a single day, else its two ends with a dash.
export function periodText(period: { from: string; to: string }, locale: string): string {
  const from = formatDateField(period.from, locale)
  return period.from === period.to ? from : `${from} – ${formatDateField(period.to, locale)}`
}
