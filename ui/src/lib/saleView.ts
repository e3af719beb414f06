// How a stored sale is shown: its UTC times as local time, the change it gave, the amount each payment
// handed over, and the receipt printer's settings from local storage turned into the print call. The
// back end writes times as UTC, with "T" or a space and with or without the "Z"; all are read as UTC.
import { centsToString, toCentsOrZero } from './money'
import type { SaleDetail, SaleDetailPayment } from '../api/types'

export const PRINTER_PORT_KEY = 'printer_port'
export const PRINTER_PAPER_WIDTH_KEY = 'printer_paper_width'
const DEFAULT_PAPER_WIDTH = 80

const ZONE = /(Z|[+-]\d{2}:?\d{2})$/i

export function readUtc(text: string): Date | null {
  let iso = text.trim()
  if (!iso.includes('T')) iso = iso.replace(' ', 'T')
  if (/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/.test(iso) && !ZONE.test(iso)) iso += 'Z'
  const date = new Date(iso)
  return Number.isNaN(date.getTime()) ? null : date
}

const formats = new Map<string, Intl.DateTimeFormat>()

function format(kind: 'time' | 'datetime', locale: string, timeZone: string | undefined): Intl.DateTimeFormat {
  const key = `${kind}|${locale}|${timeZone ?? ''}`
  let found = formats.get(key)
  if (!found) {
    const time = { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' } as const
    found = new Intl.DateTimeFormat(locale, kind === 'time' ? { ...time, timeZone } : { ...time, day: '2-digit', month: '2-digit', year: 'numeric', timeZone })
    formats.set(key, found)
  }
  return found
}

// The local hour and minute; the raw text when it is no date.
export function saleTimeText(text: string, locale: string, timeZone?: string): string {
  const date = readUtc(text)
  return date ? format('time', locale, timeZone).format(date) : text
}

// The local date and time; the raw text when it is no date.
export function saleDateTimeText(text: string, locale: string, timeZone?: string): string {
  const date = readUtc(text)
  return date ? format('datetime', locale, timeZone).format(date) : text
}

// What the customer handed over for a payment: the tendered amount, or the amount where none was stored.
export function handedOver(payment: SaleDetailPayment): string {
  return payment.amountTendered === '' ? payment.amount : payment.amountTendered
}

export function saleChange(detail: SaleDetail): string {
  let cents = -toCentsOrZero(detail.sale.total)
  for (const payment of detail.payments) cents += toCentsOrZero(handedOver(payment))
  return centsToString(cents > 0n ? cents : 0n)
}

// "58" or "80" from local storage as a number; 80 when nothing is stored, null for anything unreadable.
export function readPaperWidth(stored: string | null): number | null {
  if (stored === null) return DEFAULT_PAPER_WIDTH
  const text = stored.trim()
  return /^\d+$/.test(text) ? Number(text) : null
}

export interface EscposCall {
  port: string
  detail: SaleDetail
  paperWidth: number | null
}

// The receipt printer call for a detail, or null when there is nothing to send it to or nothing to send.
export function escposCall(port: string | null, detail: SaleDetail | null, storedWidth: string | null): EscposCall | null {
  if (!port || !detail) return null
  return { port, detail, paperWidth: readPaperWidth(storedWidth) }
}
