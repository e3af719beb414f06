// Keys read by their places under the three layouts a cashier may have active: what each key of a scan
// means, and what a number field takes of it. The characters are those Debian's xkb maps give each key
// (us, ru, and kz, whose number row has no digit).
import { describe, expect, it } from 'vitest'
import { digitAt, numberCharacter, scanCharacter } from './keyCodes'

// [code, shift, what us, ru and kz type there]
const KEYS: [string, boolean, string, string, string][] = [
  ['Digit1', false, '1', '1', '"'],
  ['Digit2', false, '2', '2', 'ә'],
  ['Digit6', false, '6', '6', ','],
  ['Digit7', false, '7', '7', '.'],
  ['Digit0', false, '0', '0', 'қ'],
  ['Numpad5', false, '5', '5', '5'],
  ['KeyA', false, 'a', 'ф', 'ф'],
  ['KeyP', true, 'P', 'З', 'З'],
  ['KeyR', true, 'R', 'К', 'К'],
  ['Minus', false, '-', '-', 'ө'],
  ['Period', false, '.', 'ю', 'ю'],
  ['Slash', false, '/', '.', '№'],
  ['Space', false, ' ', ' ', ' '],
]
const LAYOUTS = ['us', 'ru', 'kz'] as const

describe('a scan’s characters by their places', () => {
  for (const [code, shiftKey, ...typed] of KEYS) {
    const want = typed[0]
    LAYOUTS.forEach((layout, i) => {
      it(`${code}${shiftKey ? ' with Shift' : ''} under ${layout} is "${want}"`, () =>
        expect(scanCharacter({ code, key: typed[i], shiftKey })).toBe(want))
    })
  }
  it('a code of a scanner in keyboard mode reads the same under every layout', () => {
    // "PROBE1" and an EAN-13 as each layout types their keys.
    const probe = ['KeyP', 'KeyR', 'KeyO', 'KeyB', 'KeyE', 'Digit1']
    const byLayout = { us: 'PROBE1', ru: 'ЗКЩИУ1', kz: 'ЗКЩИУ"' }
    for (const typed of Object.values(byLayout))
      expect(probe.map((code, i) => scanCharacter({ code, key: typed[i], shiftKey: code.startsWith('Key') })).join('')).toBe('PROBE1')
  })
  it('a key outside the table, or an event with no place, is read by what it typed', () => {
    expect(scanCharacter({ code: 'Semicolon', key: 'ж' })).toBe('ж')
    expect(scanCharacter({ key: '7' })).toBe('7')
    expect(scanCharacter({ code: 'F9', key: 'F9' })).toBeNull()
  })
  it('Shift on the number row gives a US layout’s symbols', () => {
    expect(scanCharacter({ code: 'Digit1', key: '!', shiftKey: true })).toBe('!')
    expect(scanCharacter({ code: 'Minus', key: '_', shiftKey: true })).toBe('_')
  })
})

describe('what a number field takes of a key', () => {
  const cases: [string, string, string, boolean, string | null][] = [
    ['a kz number row digit is its digit', 'Digit6', ',', false, '6'],
    ['kz “ә” on Digit2 is 2', 'Digit2', 'ә', false, '2'],
    ['a digit the layout types is left as typed', 'Digit6', '6', false, null],
    ['a keypad digit typed as a digit is left', 'Numpad3', '3', false, null],
    ['a keypad digit with Num Lock off is its digit', 'Numpad3', 'PageDown', false, '3'],
    ['the keypad’s separator typing a comma stays a comma', 'NumpadDecimal', ',', false, null],
    ['the keypad’s separator typing nothing usable is a point', 'NumpadDecimal', 'Delete', false, '.'],
    ['a point outside the number row (ru, Slash) stays as typed', 'Slash', '.', false, null],
    ['a letter stays as typed, for the field to refuse', 'KeyA', 'ф', false, null],
    ['Shift on the number row is no digit', 'Digit1', '!', true, null],
  ]
  for (const [name, code, key, shiftKey, want] of cases) it(name, () => expect(numberCharacter({ code, key, shiftKey })).toBe(want))
  it('digitAt reads the number row and the keypad only', () => {
    expect(['Digit4', 'Numpad9', 'KeyD', undefined].map((code) => digitAt(code))).toEqual(['4', '9', null, null])
  })
})
