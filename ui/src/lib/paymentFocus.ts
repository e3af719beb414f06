// Moving the keyboard's focus through payment: while it is under way, Tab and Shift+Tab go round the
// payment's own controls (the method rows, the open row's field and button, Cancel and Complete) and never
// leave them for the catalog under the keypad; the arrow keys go from one method row to the next.

export type PaymentMove = 'next' | 'previous' | 'row-next' | 'row-previous'

// Where the focus is among the payment's controls, as the key arrives.
export interface PaymentFocusAt {
  // The focused control's place among the focusable controls in page order, or -1 when the focus is
  // elsewhere.
  control: number
  controls: number
  // The method row that holds the focus, or -1, and whether the focus is on that row's own head.
  row: number
  onHead: boolean
  rows: number
}

// What to focus: a control by its place, a method row's head, or nothing.
export type PaymentFocusTarget = { control: number } | { row: number } | null

export function paymentFocusTarget(move: PaymentMove, at: PaymentFocusAt): PaymentFocusTarget {
  if (move === 'next' || move === 'previous') {
    if (at.controls === 0) return null
    const step = move === 'next' ? 1 : -1
    if (at.control < 0) return { control: step > 0 ? 0 : at.controls - 1 }
    return { control: (at.control + step + at.controls) % at.controls }
  }
  if (at.rows === 0) return null
  if (at.row < 0) return { row: move === 'row-next' ? 0 : at.rows - 1 }
  // From inside an open row (its field, its button) up is that row's own head.
  if (move === 'row-previous' && !at.onHead) return { row: at.row }
  const row = move === 'row-next' ? Math.min(at.row + 1, at.rows - 1) : Math.max(at.row - 1, 0)
  return { row }
}

// The method whose row F9 opens: the first active cash method, else the first method there is.
export function keyboardPaymentMethod<M extends { id: string; is_cash: boolean }>(methods: readonly M[]): string | null {
  return (methods.find((m) => m.is_cash) ?? methods[0])?.id ?? null
}
