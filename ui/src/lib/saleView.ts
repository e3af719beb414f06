// How a stored sale is shown: its UTC times as local time, the change it gave, the amount each payment
// handed over, and the receipt printer's settings from local storage turned into the print call. The
// back end writes times as UTC, with "T" or a space and with or without the "Z"; all are read as UTC.
import { formatBackendTime, localFormat, readUtc } from './localTime'
import { centsToString, toCentsOrZero } from './money'
import type { SaleDetail, SaleDetailPayment } from '../api/types'

export const PRINTER_PORT_KEY = 'printer_port'
export const PRINTER_PAPER_WIDTH_KEY = 'printer_paper_width'
const DEFAULT_PAPER_WIDTH = 80

export { readUtc }

const TIME = { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' } as const
const DATE_TIME = { ...TIME, day: '2-digit', month: '2-digit', year: 'numeric' } as const

// The local hour and minute; the raw text when it is no date.
export function saleTimeText(text: string, locale: string): string {
  return formatBackendTime(text, localFormat(locale, TIME))
}

// The local date and time; the raw text when it is no date.
export function saleDateTimeText(text: string, locale: string): string {
  return formatBackendTime(text, localFormat(locale, DATE_TIME))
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
