// The search field's barcode rule on a fake clock: a whole barcode typed adds at once, one that begins a
// longer code waits for the pause, nothing adds while a burst may still be a scan, and a scan takes the
// field's text only while the field still ends with what its keys typed.
import { describe, expect, it } from 'vitest'
import { FakeClock } from './posKeys.fixture'
import { createSearchBarcode } from './searchBarcode'

const barcodes = new Map([
  ['12', 'short'],
  ['1234567890128', 'long'],
  ['4870001', 'milk'],
])

// Each step: at a time, the field's text becomes `text`, with a burst in doubt or not, or the reader says
// the burst was typing.
type Step = [number, string, 'doubt' | 'sure' | 'typed']

function run(steps: Step[], end = 5000) {
  const clock = new FakeClock()
  const added: [number, string][] = []
  let text = ''
  let doubt = false
  const field = createSearchBarcode({
    timers: clock,
    text: () => text,
    clear: () => (text = ''),
    scanInDoubt: () => doubt,
    exact: (t) => barcodes.get(t.trim().toLowerCase()) ?? null,
    prefix: (t) => [...barcodes.keys()].some((b) => b.length > t.length && b.startsWith(t)),
    add: (p) => {
      added.push([clock.now, p])
      text = ''
    },
  })
  for (const [at, now, how] of steps) {
    clock.advanceTo(at)
    if (how === 'typed') {
      doubt = false
      field.typed()
      continue
    }
    text = now
    doubt = how === 'doubt'
    field.input()
  }
  clock.advanceTo(end)
  return { added, text, field }
}

const typing = (code: string, start: number, gap: number): Step[] => [...code].map((_, i) => [start + i * gap, code.slice(0, i + 1), 'sure'])

describe('barcode in the search field', () => {
  const cases: [string, Step[], [number, string][]][] = [
    ['a whole barcode typed that begins no other adds at once', typing('4870001', 1000, 200), [[2200, 'milk']]],
    ['the shorter code alone adds after the pause', [[1000, '1', 'sure'], [1030, '12', 'sure']], [[1210, 'short']]],
    ['typing on to the longer code adds only the longer', typing('1234567890128', 1000, 100), [[2200, 'long']]],
    ['editing it away before the pause adds nothing', [[1000, '12', 'sure'], [1100, '1', 'sure']], []],
    ['a text that is no barcode adds nothing', [[1000, 'хлеб', 'sure']], []],
    ['while a burst may be a scan its head adds nothing', [[1000, '4870001', 'doubt']], []],
    ['a burst that was typing after all is read as typed', [[1000, '4870001', 'doubt'], [1200, '', 'typed']], [[1200, 'milk']]],
  ]
  for (const [name, steps, want] of cases) {
    it(name, () => expect(run(steps).added).toEqual(want))
  }

  it('a scan takes the field’s text, typed before it or not, only while the field ends with its keys', () => {
    const { field } = run([[1000, 'хл4870001', 'doubt']])
    expect(field.takeScan('4870001')).toBe(true)
    const other = run([[1000, 'молоко', 'doubt']])
    expect(other.field.takeScan('4870001')).toBe(false)
    expect(other.text).toBe('молоко')
  })
})
