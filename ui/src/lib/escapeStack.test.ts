// Which dialog an Escape closes as dialogs open and close over each other.
import { describe, expect, it } from 'vitest'
import { createEscapeStack, type EscapeEntry } from './escapeStack'

type Step = ['open' | 'close' | 'escape', string?]

describe('the dialog an Escape closes', () => {
  const cases: [string, Step[], string[]][] = [
    ['nothing open: nothing closes', [['escape']], []],
    ['one dialog', [['open', 'detail'], ['escape'], ['escape']], ['detail']],
    ['a dialog over another closes alone, then the one under it', [['open', 'detail'], ['open', 'return'], ['escape'], ['escape']], ['return', 'detail']],
    ['one closed by its button leaves the stack', [['open', 'detail'], ['open', 'return'], ['close', 'return'], ['escape']], ['detail']],
    ['one under another closed first keeps the top in place', [['open', 'a'], ['open', 'b'], ['close', 'a'], ['escape'], ['escape']], ['b']],
    ['opened again it is on top', [['open', 'a'], ['open', 'b'], ['open', 'a'], ['escape']], ['a']],
  ]
  for (const [name, steps, closed] of cases) {
    it(name, () => {
      const stack = createEscapeStack()
      const seen: string[] = []
      const entries = new Map<string, EscapeEntry>()
      const entry = (id: string) => {
        if (!entries.has(id)) entries.set(id, { close: () => (seen.push(id), stack.remove(entries.get(id)!)) })
        return entries.get(id)!
      }
      for (const [what, id] of steps) {
        if (what === 'open') stack.push(entry(id!))
        else if (what === 'close') stack.remove(entry(id!))
        else stack.closeTop()
      }
      expect(seen).toEqual(closed)
    })
  }
})
