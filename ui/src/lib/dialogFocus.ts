// The keyboard rules of a dialog as plain functions: which element takes the focus when it opens, where
// Tab and Shift+Tab go (round and round inside it), and what Enter does where the focus is. The dialog
// component reads its elements and carries the answers out; no DOM and no Vue here.

// An element of the dialog that may take the focus when it opens: a field typed into, or a button (the
// dialog's primary action, or the one that keeps things as they are in a question that deletes, refunds,
// cancels a sale, closes a shift or discards).
export interface OpeningCandidate {
  kind: 'field' | 'button'
  primary?: boolean
  keeps?: boolean
}

// The index of the element that takes the focus when the dialog opens, or -1 for the dialog itself (one
// that holds the focus on its card: the receipt, the shift guard, one with nothing to focus yet).
export function openingFocus(candidates: readonly OpeningCandidate[], onCard = false): number {
  if (onCard) return -1
  const keeps = candidates.findIndex((c) => c.kind === 'button' && c.keeps)
  if (keeps >= 0) return keeps
  const field = candidates.findIndex((c) => c.kind === 'field')
  if (field >= 0) return field
  const primary = candidates.findIndex((c) => c.kind === 'button' && c.primary)
  if (primary >= 0) return primary
  return candidates.findIndex((c) => c.kind === 'button')
}

// Where Tab (or Shift+Tab) moves the focus among the dialog's `count` focusable elements from the one at
// `current` (-1: the dialog itself, or something outside it): past the last comes the first, before the
// first the last. -1 when the dialog holds nothing focusable, so the focus stays on it.
export function tabTarget(count: number, current: number, backwards: boolean): number {
  if (count <= 0) return -1
  if (current < 0 || current >= count) return backwards ? count - 1 : 0
  return backwards ? (current - 1 + count) % count : (current + 1) % count
}

// What the focused element is, as Enter sees it.
export type EnterTarget =
  // A button (or a link): its own action.
  | 'button'
  // A field typed into or chosen from (text, a number, a selection list).
  | 'field'
  // A field whose Enter is its own: a barcode (a scanner's Enter ends the code), the product picker (it
  // chooses), a stock document's last line (it adds one), a filter (it loads).
  | 'own'
  // Several lines of text, a check box, the dialog's card: Enter does nothing of the dialog's.
  | 'other'

export type EnterOutcome =
  // The dialog presses the focused button.
  | 'press'
  // The dialog does what its primary button does.
  | 'primary'
  // Nothing of the dialog's: the element's own Enter, if it has one.
  | 'none'

// What Enter does on `target`; `lastField` says whether the focused field is the dialog's last field, and
// `keeps` whether the dialog is a question whose answer cannot be undone (one with a button that keeps:
// a delete, a return, a storno, closing a shift, a discard), where only the focused button is pressed.
export function enterOutcome(target: EnterTarget, lastField: boolean, keeps: boolean): EnterOutcome {
  if (target === 'button') return 'press'
  if (target === 'field' && lastField && !keeps) return 'primary'
  return 'none'
}
