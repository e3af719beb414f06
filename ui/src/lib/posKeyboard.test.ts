// The scanner reader's timing, the key routing with its Escape ladder, and the timed messages, on a fake
// clock whose timers fire only when the test moves time forward.
import { describe, expect, it } from 'vitest'
import {
  createBarcodeFieldWatch,
  createScannerReader,
  createTimedMessage,
  escapeStep,
  routeKey,
  scannerAccepts,
  type KeyInput,
  type PosKeyState,
  type Timers,
} from './posKeyboard'

class FakeClock implements Timers {
  now = 1000
  private next = 1
  private pending = new Map<number, { at: number; callback: () => void }>()

  setTimeout(callback: () => void, ms: number): unknown {
    const id = this.next++
    this.pending.set(id, { at: this.now + ms, callback })
    return id
  }

  clearTimeout(handle: unknown): void {
    this.pending.delete(handle as number)
  }

  // Moves to `to`, firing every timer due on the way in time order.
  advanceTo(to: number): void {
    for (;;) {
      let due: [number, { at: number; callback: () => void }] | null = null
      for (const entry of this.pending) if (entry[1].at <= to && (!due || entry[1].at < due[1].at)) due = entry
      if (!due) break
      this.pending.delete(due[0])
      this.now = due[1].at
      due[1].callback()
    }
    this.now = to
  }

  get count(): number {
    return this.pending.size
  }
}

function key(name: string, extra: Partial<KeyInput> = {}): KeyInput {
  return {
    key: name,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    repeat: false,
    timeStamp: null,
    editable: false,
    inSearchField: false,
    handled: false,
    ...extra,
  }
}

const idle: PosKeyState = {
  productsTab: true,
  paymentMode: false,
  keypadOpen: false,
  receiptOpen: false,
  reprintOpen: false,
  detailOpen: false,
  parkedOpen: false,
  ageWarningOpen: false,
  errorShown: false,
  cartEmpty: false,
  canStartPayment: true,
  canComplete: false,
  submitting: false,
  dialogOpen: false,
}

// One step of a scanner script: at time `at` a key arrives (its event stamped with that time unless the
// step says otherwise), or only time passes.
type Step = { at: number; key?: string; input?: Partial<KeyInput>; stamp?: number | null; accepting?: boolean }

function runScanner(steps: Step[], end: number) {
  const clock = new FakeClock()
  const commits: [number, string][] = []
  const taken: boolean[] = []
  const reader = createScannerReader({ now: () => clock.now, timers: clock, onCommit: (code) => commits.push([clock.now, code]) })
  for (const step of steps) {
    clock.advanceTo(step.at)
    if (step.key === undefined) continue
    const stamp = step.stamp === undefined ? step.at : step.stamp
    taken.push(reader.offer(key(step.key, { timeStamp: stamp, ...step.input }), step.accepting ?? true))
  }
  clock.advanceTo(end)
  return { commits, taken, pendingTimers: clock.count }
}

const burst = (code: string, start: number, gap: number): Step[] =>
  [...code].map((ch, i) => ({ at: start + i * gap, key: ch }))

describe('scanner reader timing', () => {
  const cases: { name: string; steps: Step[]; commits: [number, string][]; taken?: boolean[] }[] = [
    {
      name: 'a 25 ms burst ending with Enter commits once, at the Enter',
      steps: [...burst('4870001', 1000, 25), { at: 1175, key: 'Enter' }],
      commits: [[1175, '4870001']],
      taken: [true, true, true, true, true, true, true, true],
    },
    {
      name: 'without Enter the code is committed 180 ms after its last key',
      steps: burst('123', 1000, 30),
      commits: [[1240, '123']],
    },
    {
      name: 'Enter and then the pause do not commit twice',
      steps: [...burst('99', 1000, 20), { at: 1030, key: 'Enter' }, { at: 1500 }],
      commits: [[1030, '99']],
    },
    {
      name: 'the pause first, then Enter with an empty buffer is not taken',
      steps: [...burst('99', 1000, 20), { at: 1400, key: 'Enter' }],
      commits: [[1200, '99']],
      taken: [true, true, false],
    },
    {
      name: 'keys typed more than 80 ms apart are each a code of their own',
      steps: [{ at: 1000, key: 'a' }, { at: 1081, key: 'b' }, { at: 1162, key: 'c' }],
      commits: [[1342, 'c']],
    },
    {
      name: 'a gap of exactly 80 ms still belongs to the code',
      steps: [{ at: 1000, key: '1' }, { at: 1080, key: '2' }, { at: 1100, key: 'Enter' }],
      commits: [[1100, '12']],
    },
    {
      name: 'slow keys 200 ms apart commit one character each',
      steps: [{ at: 1000, key: 'x' }, { at: 1200, key: 'y' }],
      commits: [
        [1180, 'x'],
        [1380, 'y'],
      ],
    },
    {
      name: 'the event time stamp decides the gap, not when the key is handled',
      steps: [{ at: 1000, key: '1', stamp: 500 }, { at: 1010, key: '2', stamp: 700 }, { at: 1020, key: 'Enter' }],
      commits: [[1020, '2']],
    },
    {
      name: 'an event without a time stamp is timed by the clock',
      steps: [{ at: 1000, key: '1', stamp: null }, { at: 1030, key: '2', stamp: null }, { at: 1040, key: 'Enter' }],
      commits: [[1040, '12']],
    },
    {
      name: 'a code of blanks only commits nothing',
      steps: [{ at: 1000, key: ' ' }, { at: 1010, key: ' ' }, { at: 1020, key: 'Enter' }],
      commits: [],
      taken: [true, true, true],
    },
    {
      name: 'keys with Ctrl, Meta or Alt are not taken',
      steps: [
        { at: 1000, key: 'c', input: { ctrlKey: true } },
        { at: 1010, key: 'v', input: { metaKey: true } },
        { at: 1020, key: 'x', input: { altKey: true } },
      ],
      commits: [],
      taken: [false, false, false],
    },
    {
      name: 'keys aimed at an editable element are not taken',
      steps: [{ at: 1000, key: '1', input: { editable: true } }, { at: 1010, key: 'Enter', input: { editable: true } }],
      commits: [],
      taken: [false, false],
    },
    {
      name: 'keys while the screen does not accept (payment mode, an overlay) are not taken',
      steps: [{ at: 1000, key: '1', accepting: false }, { at: 1010, key: 'Enter', accepting: false }],
      commits: [],
      taken: [false, false],
    },
    {
      name: 'named keys such as F9, Shift or Backspace are not taken',
      steps: [{ at: 1000, key: 'F9' }, { at: 1010, key: 'Shift' }, { at: 1020, key: 'Backspace' }],
      commits: [],
      taken: [false, false, false],
    },
    {
      name: 'an auto-repeated Backspace between keys leaves the code alone',
      steps: [{ at: 1000, key: '7' }, { at: 1010, key: 'Backspace', input: { repeat: true } }, { at: 1020, key: '8' }, { at: 1030, key: 'Enter' }],
      commits: [[1030, '78']],
      taken: [true, false, true, true],
    },
  ]
  for (const c of cases) {
    it(c.name, () => {
      const run = runScanner(c.steps, 5000)
      expect(run.commits).toEqual(c.commits)
      if (c.taken) expect(run.taken).toEqual(c.taken)
      expect(run.pendingTimers).toBe(0)
    })
  }

  it('dispose drops the buffer and the pending commit', () => {
    const clock = new FakeClock()
    const commits: string[] = []
    const reader = createScannerReader({ now: () => clock.now, timers: clock, onCommit: (c) => commits.push(c) })
    reader.offer(key('1', { timeStamp: 1000 }), true)
    reader.dispose()
    clock.advanceTo(3000)
    expect(clock.count).toBe(0)
    expect(reader.offer(key('Enter', { timeStamp: 3000 }), true)).toBe(false)
    expect(commits).toEqual([])
  })
})

describe('when the scanner accepts keys', () => {
  const cases: [string, Partial<PosKeyState>, boolean][] = [
    ['products tab with nothing open', {}, true],
    ['history tab', { productsTab: false }, false],
    ['payment mode', { paymentMode: true }, false],
    ['keypad panel', { keypadOpen: true }, false],
    ['receipt of a sale', { receiptOpen: true }, false],
    ['reprinted receipt', { reprintOpen: true }, false],
    ['parked carts panel', { parkedOpen: true }, false],
    ['age warning', { ageWarningOpen: true }, false],
    ['a dialog of another over the screen', { dialogOpen: true }, false],
    ['an error banner does not stop it', { errorShown: true }, true],
  ]
  for (const [name, state, accepts] of cases) {
    it(name, () => expect(scannerAccepts({ ...idle, ...state })).toBe(accepts))
  }
})

describe('key routing and the Escape ladder', () => {
  const cases: [string, KeyInput, Partial<PosKeyState>, string, boolean][] = [
    // Escape: the first step of the ladder that applies.
    ['Escape closes the age warning first', key('Escape'), { ageWarningOpen: true, parkedOpen: true, errorShown: true }, 'escape:close-age-warning', true],
    ['then the parked carts', key('Escape'), { parkedOpen: true, detailOpen: true }, 'escape:close-parked', true],
    ['then a reprinted receipt', key('Escape'), { reprintOpen: true, detailOpen: true }, 'escape:close-reprint', true],
    ['the sale detail closes by its own Escape', key('Escape'), { detailOpen: true, receiptOpen: true }, 'escape:close-receipt', true],
    ['then the receipt of a sale', key('Escape'), { receiptOpen: true, paymentMode: true }, 'escape:close-receipt', true],
    ['then payment with its keypad open, ended at once', key('Escape'), { keypadOpen: true, paymentMode: true }, 'escape:cancel-payment', true],
    ['from an amount field too', key('Escape', { editable: true }), { keypadOpen: true, paymentMode: true }, 'escape:cancel-payment', true],
    ['a keypad left open without payment mode is closed with it', key('Escape'), { keypadOpen: true }, 'escape:cancel-payment', true],
    ['then payment mode', key('Escape'), { paymentMode: true, errorShown: true }, 'escape:cancel-payment', true],
    ['then the error banner', key('Escape'), { errorShown: true }, 'escape:clear-error', true],
    ['Escape with nothing to close', key('Escape'), {}, 'escape:none', true],
    ['Escape inside a field still climbs the ladder', key('Escape', { editable: true }), { errorShown: true }, 'escape:clear-error', true],
    ['an Escape a field used (a quantity put back) climbs nothing', key('Escape', { editable: true, handled: true }), { errorShown: true }, 'none', false],
    // A dialog of another over the screen (a shift dialog, the demo offer, the sale detail) has every key.
    ['Escape is the dialog’s', key('Escape'), { dialogOpen: true, paymentMode: true }, 'none', false],
    ['F9 is the dialog’s', key('F9'), { dialogOpen: true }, 'none', false],
    ['Backspace is the dialog’s', key('Backspace'), { dialogOpen: true }, 'none', false],
    // Editable targets keep their keys, but for Enter in the search field.
    ['Enter in the search field', key('Enter', { editable: true, inSearchField: true }), {}, 'search-enter', true],
    ['Enter in another field', key('Enter', { editable: true }), {}, 'none', false],
    ['Delete in the search field edits the text', key('Delete', { editable: true, inSearchField: true }), {}, 'none', false],
    // Function keys type nothing: no field keeps them.
    ['F4 chooses the products tab', key('F4'), { productsTab: false }, 'products-tab', true],
    ['F4 from the search field', key('F4', { editable: true, inSearchField: true }), {}, 'products-tab', true],
    ['F2 gives the search field the focus', key('F2'), {}, 'focus-search', true],
    ['F2 from a cart quantity', key('F2', { editable: true }), {}, 'focus-search', true],
    ['F2 leaves the focus to payment', key('F2', { editable: true }), { paymentMode: true, keypadOpen: true }, 'none', true],
    ['F9 starts payment', key('F9'), {}, 'start-payment', true],
    ['F9 from the search field', key('F9', { editable: true, inSearchField: true }), {}, 'start-payment', true],
    ['F9 once payment is under way', key('F9', { editable: true }), { paymentMode: true, canStartPayment: true }, 'none', true],
    ['F9 without a shift or with an empty cart', key('F9'), { canStartPayment: false }, 'none', true],
    ['F9 on the history tab', key('F9'), { productsTab: false }, 'none', false],
    ['F10 completes when Complete is enabled', key('F10'), { paymentMode: true, canComplete: true }, 'complete-sale', true],
    ['F10 while the amounts do not cover the total', key('F10'), { paymentMode: true, canComplete: false }, 'none', true],
    ['F10 from an amount field', key('F10', { editable: true }), { paymentMode: true, keypadOpen: true, canComplete: true }, 'complete-sale', true],
    ['F10 from the search field', key('F10', { editable: true, inSearchField: true }), { paymentMode: true, canComplete: true }, 'complete-sale', true],
    ['function keys under the receipt do nothing', key('F9'), { receiptOpen: true }, 'none', true],
    ['nor under the age warning', key('F2'), { ageWarningOpen: true }, 'none', true],
    // The keypad's keys, from the keyboard, while it is open and no field has the key.
    ['a digit types on the keypad', key('7'), { paymentMode: true, keypadOpen: true }, 'keypad:7', true],
    ['a comma is its decimal key', key(','), { paymentMode: true, keypadOpen: true }, 'keypad:.', true],
    ['a point too', key('.'), { paymentMode: true, keypadOpen: true }, 'keypad:.', true],
    ['Backspace takes one back', key('Backspace'), { paymentMode: true, keypadOpen: true }, 'keypad:backspace', true],
    ['Ctrl+Backspace clears', key('Backspace', { ctrlKey: true }), { paymentMode: true, keypadOpen: true }, 'keypad:clear', true],
    ['Delete clears', key('Delete'), { paymentMode: true, keypadOpen: true }, 'keypad:clear', true],
    ['Enter asks to complete, and is told why not', key('Enter'), { paymentMode: true, keypadOpen: true }, 'complete-sale', true],
    ['a digit typed into an amount field is the field’s', key('7', { editable: true }), { paymentMode: true, keypadOpen: true }, 'none', false],
    ['keys while the sale is being stored do nothing', key('7'), { paymentMode: true, keypadOpen: true, submitting: true }, 'none', true],
    ['Enter neither', key('Enter'), { paymentMode: true, keypadOpen: true, submitting: true }, 'none', true],
    ['a letter is nothing to the keypad', key('a'), { paymentMode: true, keypadOpen: true }, 'none', false],
    ['the keypad closed: digits are nothing here', key('7'), { paymentMode: true }, 'none', false],
    // Removing the last line.
    ['Backspace outside a field removes the last line', key('Backspace'), {}, 'remove-last', true],
    ['Delete does the same', key('Delete'), {}, 'remove-last', true],
    ['an auto-repeated Backspace removes nothing more', key('Backspace', { repeat: true }), {}, 'none', false],
    ['not in payment mode', key('Delete'), { paymentMode: true }, 'none', false],
    ['not under the receipt', key('Delete'), { receiptOpen: true }, 'none', false],
    ['not under the sale detail', key('Delete'), { detailOpen: true }, 'none', false],
    ['not under the parked carts', key('Delete'), { parkedOpen: true }, 'none', false],
    ['not under the age warning', key('Delete'), { ageWarningOpen: true }, 'none', false],
    ['not on the history tab', key('Delete'), { productsTab: false }, 'none', false],
    ['not with an empty cart', key('Delete'), { cartEmpty: true }, 'none', false],
    ['an ordinary key does nothing here', key('ArrowDown'), {}, 'none', false],
  ]
  for (const [name, input, state, action, prevent] of cases) {
    it(name, () => {
      const routed = routeKey(input, { ...idle, ...state })
      const a = routed.action
      const shown = a.kind === 'escape' ? `escape:${a.step ?? 'none'}` : a.kind === 'keypad' ? `keypad:${a.key}` : a.kind
      expect([shown, routed.preventDefault]).toEqual([action, prevent])
    })
  }

  it('agrees with escapeStep on its own', () => {
    expect(escapeStep({ ...idle, keypadOpen: true, paymentMode: true })).toBe('cancel-payment')
    expect(escapeStep(idle)).toBeNull()
  })
})

describe('timed messages', () => {
  it('removes a message after its time and restarts the time when replaced', () => {
    const clock = new FakeClock()
    const seen: [number, string | null][] = []
    const message = createTimedMessage<string>(clock, 2400, (v) => seen.push([clock.now, v]))
    message.set('one')
    clock.advanceTo(2000)
    message.set('two')
    clock.advanceTo(10000)
    message.set('three')
    message.clear()
    clock.advanceTo(20000)
    message.set('four')
    message.hold('held')
    clock.advanceTo(30000)
    expect(seen).toEqual([
      [1000, 'one'],
      [2000, 'two'],
      [4400, null],
      [10000, 'three'],
      [10000, null],
      [20000, 'four'],
      [20000, 'held'],
    ])
    expect(clock.count).toBe(0)
  })
})

describe('barcode in the search field', () => {
  const barcodes = new Map([
    ['12', 'short'],
    ['1234567890128', 'long'],
    ['4870001', 'milk'],
  ])
  const exact = (t: string) => barcodes.get(t.trim().toLowerCase()) ?? null
  const prefix = (t: string) => [...barcodes.keys()].some((b) => b.length > t.length && b.startsWith(t))

  function type(texts: [number, string][], end: number) {
    const clock = new FakeClock()
    const added: [number, string][] = []
    const watch = createBarcodeFieldWatch({ timers: clock, exact, prefix, add: (p) => added.push([clock.now, p]) })
    for (const [at, text] of texts) {
      clock.advanceTo(at)
      watch.input(text)
    }
    clock.advanceTo(end)
    return added
  }

  const prefixes = (code: string, start: number, gap: number): [number, string][] =>
    [...code].map((_, i) => [start + i * gap, code.slice(0, i + 1)])

  const cases: [string, [number, string][], [number, string][]][] = [
    ['a whole barcode that begins no other adds at once', prefixes('4870001', 1000, 30), [[1180, 'milk']]],
    ['a scan of the longer code adds only the longer', prefixes('1234567890128', 1000, 30), [[1360, 'long']]],
    ['the shorter code alone adds after the pause', [[1000, '1'], [1030, '12']], [[1210, 'short']]],
    ['editing it away before the pause adds nothing', [[1000, '12'], [1100, '1']], []],
    ['a text that is no barcode adds nothing', [[1000, 'хлеб']], []],
  ]
  for (const [name, texts, want] of cases) {
    it(name, () => expect(type(texts, 5000)).toEqual(want))
  }
})
