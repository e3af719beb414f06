// The keyboard rules of a dialog as plain functions: which element takes the focus when it opens, where
// Tab and Shift+Tab go (round and round inside it), and what Enter does where the focus is. The dialog
// component reads its elements and carries the answers out; no DOM and no Vue here.

// An element of the dialog that may take the focus when it opens: a field typed into, or a button (the
// dialog's primary action, or the one that keeps things as they are in a question that deletes, cancels
// a sale or discards).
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
  // A field typed into (text, number, a list to choose from).
  | 'field'
  // A barcode field: a scanner's Enter ends the code there.
  | 'barcode'
  // The product picker: Enter chooses the product.
  | 'picker'
  // The last field of a stock document's line: Enter opens the next line.
  | 'line'
  // A filter over a list: Enter loads the list.
  | 'filter'
  // Several lines of text: Enter is a new line.
  | 'multiline'
  // A check box or a switch: Space toggles it, Enter does nothing.
  | 'toggle'
  // The dialog's card itself.
  | 'card'

export type EnterOutcome =
  // The dialog presses the focused button.
  | 'press'
  // The dialog does what its primary button does.
  | 'primary'
  // The element's own Enter: the document opens its next line, the filter loads, the picker chooses, the
  // barcode ends; nothing else happens.
  | 'add-line'
  | 'load'
  | 'own'

// What Enter does on `target`; `lastField` says whether the focused field is the dialog's last field.
export function enterOutcome(target: EnterTarget, lastField: boolean): EnterOutcome {
  switch (target) {
    case 'button':
      return 'press'
    case 'field':
      return lastField ? 'primary' : 'own'
    case 'line':
      return 'add-line'
    case 'filter':
      return 'load'
    default:
      return 'own'
  }
}
