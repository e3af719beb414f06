// Goods receipt and write-off lines: the receipt line's three linked fields, the empty lines left at the
// end of a form that are not sent, the checks run before a document is sent (first failing line wins,
// named with its place and field) and the documents as the commands take them. Exact decimal arithmetic
// on texts throughout; no Vue here.
import type { ReceiveGoodsDoc, WriteOffDoc } from '../api/types'
import { compareDecimal, divideDecimal, multiplyMoney, sumMoney } from './money'
import { typedNumber } from './quantity'

export interface ReceiptLine {
  productId: string
  quantity: string
  costPerUnit: string
  total: string
  // Which of the cost and the total the person typed last: the other one is computed from it.
  typedLast?: PricedField
}

export interface WriteOffFormLine {
  productId: string
  quantity: string | number
}

export type PricedField = 'costPerUnit' | 'total'
export type ReceiptField = 'quantity' | PricedField

export function emptyReceiptLine(): ReceiptLine {
  return { productId: '', quantity: '', costPerUnit: '', total: '' }
}

// True when the field holds a number (either decimal separator) for which `test(sign)` holds; false
// for an empty or unreadable field.
function signIs(text: string | number, test: (sign: number) => boolean): boolean {
  const value = typedNumber(text)
  return value !== null && test(compareDecimal(value, '0'))
}

// Only for fields that passed their checks.
function typed(text: string | number): string {
  return typedNumber(text) ?? ''
}

function totalFrom(line: ReceiptLine): string {
  if (!signIs(line.quantity, (s) => s > 0) || !signIs(line.costPerUnit, (s) => s >= 0)) return ''
  try {
    return multiplyMoney(typed(line.costPerUnit), typed(line.quantity))
  } catch {
    return ''
  }
}

function costFrom(line: ReceiptLine): string {
  if (!signIs(line.quantity, (s) => s > 0) || !signIs(line.total, (s) => s >= 0)) return ''
  try {
    return divideDecimal(typed(line.total), typed(line.quantity), 4)
  } catch {
    return ''
  }
}

// The line after a person typed into `field` (already holding the typed text): the other computed field
// follows, written with the language's decimal separator (`separator`) as the person would type it. A
// changed quantity recomputes the field that was computed, from the one typed last, so a typed cost stays
// the cost and a typed total the total; a line whose typing is not known (only one of them filled in)
// counts the filled one as typed.
export function recalcLine(line: ReceiptLine, field: ReceiptField, separator = '.'): ReceiptLine {
  const next = { ...line }
  const written = (text: string) => text.replace('.', separator)
  if (field !== 'quantity') next.typedLast = field
  const source = field !== 'quantity' ? field : (next.typedLast ?? filledField(next))
  if (source === 'costPerUnit') next.total = written(totalFrom(next))
  else if (source === 'total') next.costPerUnit = written(costFrom(next))
  return next
}

function filledField(line: ReceiptLine): PricedField | undefined {
  if (line.total !== '') return 'total'
  if (line.costPerUnit !== '') return 'costPerUnit'
  return undefined
}

const blank = (text: string | number | null) => text === null || String(text).trim() === ''

// Whether a document form holds anything typed, so closing it would lose work: a supplier chosen, a
// note or reason, or a line with any field filled in (an added line left empty holds nothing).
export function receiptTyped(supplierId: string | null, notes: string, lines: readonly ReceiptLine[]): boolean {
  return (
    !blank(supplierId) ||
    !blank(notes) ||
    lines.some((l) => !blank(l.productId) || !blank(l.quantity) || !blank(l.costPerUnit) || !blank(l.total))
  )
}

export function writeOffTyped(reason: string, lines: readonly WriteOffFormLine[]): boolean {
  return !blank(reason) || lines.some((l) => !blank(l.productId) || !blank(l.quantity))
}

// Whether a line holds nothing at all: no product chosen, nothing typed into its picker (`pickerText`,
// the picker's own text while no product is chosen) and no number in any field.
export function receiptLineEmpty(line: ReceiptLine, pickerText: string): boolean {
  return blank(line.productId) && blank(pickerText) && blank(line.quantity) && blank(line.costPerUnit) && blank(line.total)
}

export function writeOffLineEmpty(line: WriteOffFormLine, pickerText: string): boolean {
  return blank(line.productId) && blank(pickerText) && blank(line.quantity)
}

// The lines to check and send: Enter in the last line adds the next, so a form typed by keyboard ends
// with empty lines, which are left out. An empty line between others stays, for its check to name it.
export function withoutTrailingEmpty<Line>(lines: readonly Line[], empty: (line: Line, index: number) => boolean): Line[] {
  let end = lines.length
  while (end > 0 && empty(lines[end - 1], end - 1)) end -= 1
  return lines.slice(0, end)
}

export type LineField = 'product' | 'quantity' | 'costPerUnit'

// A check that failed: its message key and, when one line fails it, that line's place and field.
export interface DocumentProblem {
  key: string
  line?: number
  field?: LineField
}

const NO_LINES: DocumentProblem = { key: 'inventory.errors.emptyLines' }

function quantityFails(quantity: string | number): boolean {
  return !signIs(quantity, (s) => s > 0)
}

// The first failing check shared by both documents' lines: a product, then a quantity above zero.
function lineProblem(line: ReceiptLine | WriteOffFormLine, index: number): DocumentProblem | null {
  if (line.productId === '') return { key: 'inventory.errors.selectProduct', line: index, field: 'product' }
  if (quantityFails(line.quantity)) return { key: 'inventory.errors.invalidQty', line: index, field: 'quantity' }
  return null
}

// The first failing check, or null when the lines may be sent.
export function receiptProblem(lines: readonly ReceiptLine[]): DocumentProblem | null {
  if (lines.length === 0) return NO_LINES
  for (const [index, line] of lines.entries()) {
    const problem = lineProblem(line, index)
    if (problem) return problem
    if (!signIs(line.costPerUnit, (s) => s >= 0)) return { key: 'inventory.errors.negativeCost', line: index, field: 'costPerUnit' }
  }
  return null
}

export function writeOffProblem(lines: readonly WriteOffFormLine[]): DocumentProblem | null {
  if (lines.length === 0) return NO_LINES
  for (const [index, line] of lines.entries()) {
    const problem = lineProblem(line, index)
    if (problem) return problem
  }
  return null
}

function trimmedOrNull(text: string): string | null {
  const t = text.trim()
  return t === '' ? null : t
}

// Only after the checks passed: every number is a decimal then. The total column is not sent; two lines
// of one product go as two lines.
export function receiptDoc(supplierId: string | null, notes: string, lines: readonly ReceiptLine[]): ReceiveGoodsDoc {
  return {
    supplierId: supplierId === '' ? null : supplierId,
    notes: trimmedOrNull(notes),
    lines: lines.map((l) => ({
      productId: l.productId,
      quantity: typed(l.quantity),
      costPerUnit: typed(l.costPerUnit),
    })),
  }
}

export function writeOffDoc(reason: string, lines: readonly WriteOffFormLine[]): WriteOffDoc {
  return {
    reason: trimmedOrNull(reason),
    lines: lines.map((l) => ({ productId: l.productId, quantity: typed(l.quantity) })),
  }
}

// A stored receipt's line totals and its total; "—" where a stored text cannot be multiplied.
export function receiptTotals(lines: readonly { quantity: string; cost_per_unit: string }[]): {
  lines: string[]
  total: string
} {
  const totals = lines.map((l) => {
    try {
      return multiplyMoney(l.cost_per_unit, l.quantity)
    } catch {
      return '—'
    }
  })
  return { lines: totals, total: totals.includes('—') ? '—' : sumMoney(totals) }
}
