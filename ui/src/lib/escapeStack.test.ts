// Which dialog an Escape closes as dialogs open and close over each other.
import { describe, expect, it } from 'vitest'
import { createEscapeStack, type EscapeEntry } from './escapeStack'

// A dialog named with a number after a colon lies on that layer ("demo:2500"); others on layer 0.
type Step = ['open' | 'close' | 'escape', string?]

describe('the dialog an Escape closes', () => {
  const cases: [string, Step[], string[]][] = [
    ['nothing open: nothing closes', [['escape']], []],
    ['one dialog', [['open', 'detail'], ['escape'], ['escape']], ['detail']],
    ['a dialog over another closes alone, then the one under it', [['open', 'detail'], ['open', 'return'], ['escape'], ['escape']], ['return', 'detail']],
    ['one closed by its button leaves the stack', [['open', 'detail'], ['open', 'return'], ['close', 'return'], ['escape']], ['detail']],
    ['one under another closed first keeps the top in place', [['open', 'a'], ['open', 'b'], ['close', 'a'], ['escape'], ['escape']], ['b']],
    ['opened again it is on top', [['open', 'a'], ['open', 'b'], ['open', 'a'], ['escape']], ['a']],
    [
      'a higher layer is on top whatever opened last',
      [['open', 'demo:2500'], ['open', 'shift-open:1000'], ['escape'], ['escape']],
      ['demo:2500', 'shift-open:1000'],
    ],
    ['of one layer the last opened', [['open', 'a:1000'], ['open', 'b:1000'], ['escape']], ['b:1000']],
  ]
  for (const [name, steps, closed] of cases) {
    it(name, () => {
      const stack = createEscapeStack()
      const seen: string[] = []
      const entries = new Map<string, EscapeEntry>()
      const entry = (id: string) => {
        const layer = id.includes(':') ? Number(id.split(':')[1]) : undefined
        if (!entries.has(id)) entries.set(id, { layer, close: () => (seen.push(id), stack.remove(entries.get(id)!)) })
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
