// The cash shift and the totals its close answers (camelCase).
import type { DecimalText, UtcText } from './scalars'

export type ShiftStatus = 'open' | 'closed'

export interface Shift {
  id: string
  userId: string
  openedAt: UtcText
  closedAt: UtcText | null
  status: ShiftStatus
}

export interface ShiftTotals {
  cashTotal: DecimalText
  noncashTotal: DecimalText
  grandTotal: DecimalText
  salesCount: number
}

export interface ShiftCloseSummary {
  shift: Shift
  totals: ShiftTotals
}
