// How the reports screen writes its figures: money in the interface language with two decimals and the
// tenge sign, quantities with their own decimals and percentages in the language's writing, times in the
// format the screen fixes ("ru" dates). Texts that are not what they should be are shown as they
// came (percentages as "0%"), never as a made-up figure. The formatters are built once per page.
import { formatBackendTime, localFormat } from './localTime'
import { compareDecimal } from './money'
import { displayQuantity } from './quantity'

export { formatMoney, TENGE } from './money'

// A whole number without decimals; otherwise its own decimals with trailing zeros dropped, in the
// language's writing (12.5 → "12,5" in ru).
export function formatQuantity(value: string, locale: string): string {
  return displayQuantity(value, locale)
}

const percentFormats = new Map<string, Intl.NumberFormat>()

// A percentage with one decimal at most, grouped and separated as the language writes numbers
// ("-0,3%" in ru and kk, "-0.3%" in en).
export function formatPercent(value: string, locale: string): string {
  let format = percentFormats.get(locale)
  if (format === undefined) {
    format = new Intl.NumberFormat(locale, { maximumFractionDigits: 1 })
    percentFormats.set(locale, format)
  }
  const number = value.trim() === '' ? Number.NaN : Number(value)
  return Number.isFinite(number) ? `${format.format(number)}%` : '0%'
}

const dateTimeFormat = localFormat('ru', { day: '2-digit', month: '2-digit', year: '2-digit', hour: '2-digit', minute: '2-digit' })

// "YYYY-MM-DDTHH:MM:SSZ" (or with a blank for "T", with or without the zone: UTC) as local time;
// anything unreadable unchanged.
export function formatDateTime(value: string): string {
  return formatBackendTime(value, dateTimeFormat)
}

export type Trend = 'rise' | 'fall' | 'flat'

// Which way a comparison went: only a rise is shown as good news; a text that is not a number is no change.
export function comparisonTrend(diff: string): Trend {
  try {
    const sign = compareDecimal(diff, '0')
    return sign > 0 ? 'rise' : sign < 0 ? 'fall' : 'flat'
  } catch {
    return 'flat'
  }
}

// "#" and the last six characters of the id in capitals.
export function shortId(id: string): string {
  return `#${id.slice(-6).toUpperCase()}`
}

// The catalog key of a shift's status in words; a status of no known kind has none.
export const SHIFT_STATUS_KEYS: Readonly<Record<string, string>> = {
  open: 'auth.shift_active',
  closed: 'shift.closed_title',
}

// Opening time " / " closing time, or, while the shift has not closed, its status in words (`translate`
// turns a catalog key into the language's text); a status of no known kind is shown as sent.
export function shiftSpan(
  shift: { openedAt: string; closedAt: string | null; status: string },
  translate: (key: string) => string,
): string {
  const key = Object.prototype.hasOwnProperty.call(SHIFT_STATUS_KEYS, shift.status) ? SHIFT_STATUS_KEYS[shift.status] : null
  const end = shift.closedAt !== null ? formatDateTime(shift.closedAt) : key !== null ? translate(key) : shift.status
  return `${formatDateTime(shift.openedAt)} / ${end}`
}
