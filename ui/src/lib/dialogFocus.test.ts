// A dialog's keyboard rules: the element that takes the focus when it opens, Tab's round inside it, and
// what Enter does on each kind of element.
import { describe, expect, it } from 'vitest'
import { enterOutcome, openingFocus, tabTarget, type EnterOutcome, type EnterTarget, type OpeningCandidate } from './dialogFocus'

const field: OpeningCandidate = { kind: 'field' }
const button: OpeningCandidate = { kind: 'button' }
const primary: OpeningCandidate = { kind: 'button', primary: true }
const keeps: OpeningCandidate = { kind: 'button', keeps: true }

describe('the element that takes the focus when a dialog opens', () => {
  const cases: [string, OpeningCandidate[], boolean, number][] = [
    ['a form: its first field, before the buttons', [button, field, field, primary], false, 1],
    ['a form whose first element is a field', [field, button, primary], false, 0],
    ['no field: the primary button', [button, primary], false, 1],
    ['a question that deletes: the button that keeps, though a primary comes first', [primary, keeps], false, 1],
    ['a question that discards, with a field: the button that keeps', [field, keeps, primary], false, 1],
    ['no field and no primary: the first button', [button, button], false, 0],
    ['nothing to focus: the dialog itself', [], false, -1],
    ['a dialog that holds the focus on its card (the receipt, the shift guard)', [field, primary], true, -1],
  ]
  it.each(cases)('%s', (_name, candidates, onCard, expected) => {
    expect(openingFocus(candidates, onCard)).toBe(expected)
  })
})

describe('Tab and Shift+Tab stay inside the dialog', () => {
  const cases: [string, number, number, boolean, number][] = [
    ['Tab to the next element', 4, 1, false, 2],
    ['Tab from the last comes back to the first', 4, 3, false, 0],
    ['Shift+Tab to the one before', 4, 2, true, 1],
    ['Shift+Tab from the first goes to the last', 4, 0, true, 3],
    ['Tab from the dialog itself: the first', 4, -1, false, 0],
    ['Shift+Tab from the dialog itself: the last', 4, -1, true, 3],
    ['a focus that was lost outside is brought back', 4, 9, false, 0],
    ['one element: Tab stays on it', 1, 0, false, 0],
    ['nothing focusable: the dialog keeps the focus', 0, -1, false, -1],
  ]
  it.each(cases)('%s', (_name, count, current, backwards, expected) => {
    expect(tabTarget(count, current, backwards)).toBe(expected)
  })
})

describe('what Enter does', () => {
  // [case, the focused element, is it the last field, is the dialog a question with a button that keeps]
  const cases: [string, EnterTarget, boolean, boolean, EnterOutcome][] = [
    ['on a confirmation\'s focused button: presses it', 'button', false, false, 'press'],
    ['on a form\'s button: presses that button, not the primary', 'button', true, false, 'press'],
    ['on the button that keeps, in a question that cannot be undone: presses it', 'button', false, true, 'press'],
    ['in a form\'s last field: the primary action', 'field', true, false, 'primary'],
    ['in a field before the last: nothing', 'field', false, false, 'none'],
    ['in the refund method list, the return\'s last field: nothing', 'field', true, true, 'none'],
    ['in a field whose Enter is its own (a barcode, the picker, a line, a filter), even the last: its own', 'own', true, false, 'none'],
    ['in several lines of text, on a check box or on the dialog itself: nothing', 'other', true, false, 'none'],
  ]
  it.each(cases)('%s', (_name, target, lastField, keeps, expected) => {
    expect(enterOutcome(target, lastField, keeps)).toBe(expected)
  })
})
