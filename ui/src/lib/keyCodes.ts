// Keys read by their place on the keyboard (`KeyboardEvent.code`) rather than by the character the active
// layout gives them (`KeyboardEvent.key`). A scanner in keyboard mode types its code as on a US layout,
// whatever layout the cashier has active: under Russian its letters arrive as Cyrillic, under Debian's
// Kazakh `kz` its number row types " ә і ң ғ , . ү ұ қ ө һ and no digit at all. So a scan is read by the
// keys' places, and a field that takes only a number takes the number row's and the keypad's digits by
// theirs; what a person types anywhere else keeps the layout's characters.

// What of a key event these read.
export interface PlacedKey {
  key: string
  // Absent on events made by a script, which are then read by their key alone.
  code?: string
  shiftKey?: boolean
}

const PUNCTUATION: Record<string, [string, string]> = { Minus: ['-', '_'], Period: ['.', '>'], Slash: ['/', '?'], Space: [' ', ' '] }
const SHIFTED_DIGITS = ')!@#$%^&*('

// The digit of a number row or keypad digit key, or null.
export function digitAt(code: string | undefined): string | null {
  const found = code === undefined ? null : /^(?:Digit|Numpad)([0-9])$/.exec(code)
  return found ? found[1] : null
}

// The character a scanner means by this key, as a US layout types it: the number row's and the keypad's
// digits, the letters (capitals with Shift), "-", ".", "/" and the space (with Shift as a US layout
// shifts them). A key outside those (or an
// event with no code) is read by the character it typed; null when it types none.
export function scanCharacter(event: PlacedKey): string | null {
  const { code, key } = event
  const digit = digitAt(code)
  if (digit !== null) return event.shiftKey && code?.startsWith('Digit') ? SHIFTED_DIGITS[Number(digit)] : digit
  const letter = code === undefined ? null : /^Key([A-Z])$/.exec(code)
  if (letter) return event.shiftKey ? letter[1] : letter[1].toLowerCase()
  if (code !== undefined && code in PUNCTUATION) return PUNCTUATION[code][event.shiftKey ? 1 : 0]
  return [...key].length === 1 ? key : null
}

// The character a key types into a field that takes only a number (a PIN, a quantity, an amount, a price,
// a cost, a percentage), or null when it is the layout's own: the digit keys give their digit wherever the
// layout puts something else there, and the keypad's separator key a decimal separator. A comma or a point
// that the layout puts outside the number row stays as typed.
export function numberCharacter(event: PlacedKey): string | null {
  if (event.shiftKey && event.code?.startsWith('Digit')) return null
  const digit = digitAt(event.code)
  if (digit !== null) return digit === event.key ? null : digit
  if (event.code === 'NumpadDecimal' || event.code === 'NumpadComma')
    return event.key === ',' || event.key === '.' ? null : '.'
  return null
}
