// The scanner reader's timing and what it takes, and when the screen lets it read, on a fake clock whose
// timers fire only when the test moves time forward.
import { describe, expect, it } from 'vitest'
import type { KeyInput, PosKeyState } from './posKeyboard'
import { createScannerReader, scannerMode, type BurstWatch, type ScanMode } from './posScanner'
import { FakeClock, idle, key } from './posKeys.fixture'

// One step of a scanner script: at time `at` a key arrives (its event stamped with that time unless the
// step says otherwise) in a mode ('take' unless the step says otherwise), or only time passes.
type Step = { at: number; key?: string; input?: Partial<KeyInput>; stamp?: number | null; mode?: ScanMode | null }

// Each commit as [time, code], and [time, code, the index of the key whose context came back] when the
// case asks for the contexts.
function runScanner(steps: Step[], end: number, withContext = false) {
  const clock = new FakeClock()
  const commits: (number | string)[][] = []
  const taken: boolean[] = []
  const reader = createScannerReader<{ index: number } & BurstWatch>({
    now: () => clock.now,
    timers: clock,
    onCommit: ({ code }, context) => {
      commits.push(withContext ? [clock.now, code, context.index] : [clock.now, code])
    },
  })
  steps.forEach((step, index) => {
    clock.advanceTo(step.at)
    if (step.key === undefined) return
    const stamp = step.stamp === undefined ? step.at : step.stamp
    const mode = step.mode === undefined ? 'take' : step.mode
    taken.push(reader.offer(key(step.key, { timeStamp: stamp, ...step.input }), mode, () => ({ index })))
  })
  clock.advanceTo(end)
  return { commits, taken, pendingTimers: clock.count }
}

const burst = (code: string, start: number, gap: number, mode: ScanMode = 'take'): Step[] =>
  [...code].map((ch, i) => ({ at: start + i * gap, key: ch, mode }))

describe('scanner reader timing', () => {
  const cases: { name: string; steps: Step[]; commits: (number | string)[][]; taken?: boolean[]; contexts?: boolean }[] = [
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
      name: 'keys typed more than 80 ms apart are each a key of their own, no code',
      steps: [{ at: 1000, key: 'a' }, { at: 1081, key: 'b' }, { at: 1162, key: 'c' }],
      commits: [],
    },
    {
      name: 'a slow key before a burst is not part of its code',
      steps: [{ at: 1000, key: '3' }, ...burst('4870001', 1200, 20), { at: 1330, key: 'Enter' }],
      commits: [[1330, '4870001']],
    },
    {
      name: 'a gap of exactly 80 ms still belongs to the code',
      steps: [{ at: 1000, key: '1' }, { at: 1080, key: '2' }, { at: 1100, key: 'Enter' }],
      commits: [[1100, '12']],
    },
    {
      name: 'slow keys 200 ms apart are single keys: a digit, "+" or "-" names no code',
      steps: [{ at: 1000, key: '3' }, { at: 1200, key: '+' }, { at: 1400, key: '-' }],
      commits: [],
      taken: [true, true, true],
    },
    {
      name: 'a single key and Enter is no code, and Enter is left to the page',
      steps: [{ at: 1000, key: '7' }, { at: 1050, key: 'Enter' }, { at: 1100, key: 'Enter' }],
      commits: [],
      taken: [true, false, false],
    },
    {
      name: 'the event time stamp decides the gap, not when the key is handled',
      steps: [
        { at: 1000, key: '1', stamp: 500 },
        { at: 1010, key: '2', stamp: 700 },
        { at: 1015, key: '3', stamp: 720 },
        { at: 1020, key: 'Enter' },
      ],
      commits: [[1020, '23']],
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
      name: 'keys while the screen lets no scan come (a dialog, another field) are not taken',
      steps: [{ at: 1000, key: '1', mode: null }, { at: 1010, key: '2', mode: null }, { at: 1020, key: 'Enter', mode: null }],
      commits: [],
      taken: [false, false, false],
    },
    {
      name: 'a held key repeats, a scanner never: the code so far goes and the key is left alone',
      steps: [{ at: 1000, key: '5' }, { at: 1030, key: '5', input: { repeat: true } }, { at: 1060, key: '5', input: { repeat: true } }],
      commits: [],
      taken: [true, false, false],
    },
    // Watched: the keys go to the field; the burst is a scan only when it ends.
    {
      name: 'a burst into a field is watched, not taken, and its Enter is the scan’s',
      steps: [...burst('4870004000027', 1000, 20, 'watch'), { at: 1260, key: 'Enter', mode: 'watch' }],
      commits: [[1260, '4870004000027', 0]],
      taken: [...Array(13).fill(false), true],
      contexts: true,
    },
    {
      name: 'a watched burst without Enter is a scan after the pause, with the context of its first key',
      steps: [{ at: 1000, key: '1', mode: 'watch' }, ...burst('48700040', 1500, 25, 'watch')],
      commits: [[1855, '48700040', 1]],
      contexts: true,
    },
    {
      name: 'keys at a machine’s pace with an Enter as quick are a scan in a field, however short: pace alone tells',
      steps: [...burst('12345,5', 1000, 5, 'watch'), { at: 1040, key: 'Enter', mode: 'watch' }],
      commits: [[1040, '12345,5']],
      taken: [...Array(7).fill(false), true],
    },
    {
      name: 'in a field, a burst with no Enter too short for the pause to end a scan stays typed',
      steps: burst('123', 1000, 10, 'watch'),
      commits: [],
    },
    {
      name: 'a number typed at a hand’s pace is no scan',
      steps: [...burst('1000000000', 1000, 120, 'watch'), { at: 2200, key: 'Enter', mode: 'watch' }],
      commits: [],
      taken: [...Array(10).fill(false), false],
    },
    {
      name: 'where Enter completes, a short code whose Enter follows as fast as its keys is a scan and keeps its Enter',
      steps: [...burst('200512', 1000, 20, 'guard'), { at: 1120, key: 'Enter', mode: 'guard' }],
      commits: [[1120, '200512', 0]],
      taken: [...Array(6).fill(false), true],
      contexts: true,
    },
    {
      name: 'in a cart line’s quantity, a short code whose Enter follows as fast as its keys is a scan and not the quantity',
      steps: [...burst('20051', 1000, 20, 'guard'), { at: 1100, key: 'Enter', mode: 'guard' }],
      commits: [[1100, '20051', 0]],
      taken: [...Array(5).fill(false), true],
      contexts: true,
    },
    {
      name: 'in a cart line’s quantity, a quantity typed by hand and its Enter are the quantity’s',
      steps: [...burst('3,5', 1000, 150, 'guard'), { at: 1450, key: 'Enter', mode: 'guard' }],
      commits: [],
      taken: [false, false, false, false],
    },
    {
      name: 'where Enter completes, a full code is a scan as in any field',
      steps: [...burst('4870004000027', 1000, 20, 'guard'), { at: 1260, key: 'Enter', mode: 'guard' }],
      commits: [[1260, '4870004000027']],
      taken: [...Array(13).fill(false), true],
    },
    {
      name: 'where Enter completes, an amount typed by hand and its Enter are the amount’s',
      steps: [...burst('5000', 1000, 120, 'guard'), { at: 1500, key: 'Enter', mode: 'guard' }],
      commits: [],
      taken: [...Array(4).fill(false), false],
    },
    {
      name: 'where Enter completes, an Enter pressed a moment after fast keys is a person’s',
      steps: [...burst('5000', 1000, 20, 'guard'), { at: 1141, key: 'Enter', mode: 'guard' }],
      commits: [],
      taken: [...Array(4).fill(false), false],
    },
    {
      name: 'where Enter completes, a key such as F10 between fast keys and a quick Enter leaves the Enter to the page',
      steps: [...burst('5005', 1000, 5, 'guard'), { at: 1020, key: 'F10', mode: 'guard' }, { at: 1030, key: 'Enter', mode: 'guard' }],
      commits: [],
      taken: [...Array(4).fill(false), false, false],
    },
    {
      name: 'where Enter completes, Shift between the keys of a short code is a scanner’s own',
      steps: [
        { at: 1000, key: 'A', mode: 'guard' },
        { at: 1005, key: 'Shift', mode: 'guard' },
        { at: 1010, key: 'B', mode: 'guard' },
        { at: 1020, key: '1', mode: 'guard' },
        { at: 1030, key: 'Enter', mode: 'guard' },
      ],
      commits: [[1030, 'AB1']],
    },
    {
      name: 'where Enter completes, one key and a quick Enter is no code',
      steps: [{ at: 1000, key: '5', mode: 'guard' }, { at: 1030, key: 'Enter', mode: 'guard' }],
      commits: [],
      taken: [false, false],
    },
    {
      name: 'where Enter completes, three quick keys with no Enter stay typed',
      steps: burst('400', 1000, 5, 'guard'),
      commits: [],
    },
    {
      name: 'where Enter acts, a burst at a scanner’s pace with no Enter is never a scan, however long',
      steps: burst('4870004000027', 1000, 15, 'guard'),
      commits: [],
    },
    {
      name: 'keys held down in a field are never a scan',
      steps: [{ at: 1000, key: '0', mode: 'watch' }, ...burst('000000000', 1030, 30, 'watch').map((s) => ({ ...s, input: { repeat: true } }))],
      commits: [],
    },
    {
      name: 'a page busy past the pause splits no scan: keys stamped within the pace take the burst up again',
      steps: [
        { at: 1000, key: 'P', mode: 'watch' },
        { at: 1020, key: 'R', mode: 'watch' },
        { at: 1400, key: 'O', stamp: 1040, mode: 'watch' },
        { at: 1401, key: 'B', stamp: 1060, mode: 'watch' },
        { at: 1402, key: 'Enter', stamp: 1080, mode: 'watch' },
      ],
      commits: [[1402, 'PROB']],
    },
    {
      name: 'a burst that goes from a field to nothing focused starts again',
      steps: [...burst('48700040', 1000, 20, 'watch'), ...burst('12', 1160, 20, 'take'), { at: 1200, key: 'Enter' }],
      commits: [[1200, '12']],
    },
    {
      name: 'a burst taken while a sale is stored stays taken when its receipt shows and watches the keys',
      steps: [...burst('48700', 1000, 20, 'take'), ...burst('04000027', 1100, 20, 'guard'), { at: 1260, key: 'Enter', mode: 'guard' }],
      commits: [[1260, '4870004000027']],
      taken: Array(14).fill(true),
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
      const run = runScanner(c.steps, 5000, c.contexts)
      expect(run.commits).toEqual(c.commits)
      if (c.taken) expect(run.taken).toEqual(c.taken)
      expect(run.pendingTimers).toBe(0)
    })
  }

  it('dispose drops the buffer and the pending commit', () => {
    const clock = new FakeClock()
    const commits: string[] = []
    const reader = createScannerReader({ now: () => clock.now, timers: clock, onCommit: ({ code }) => void commits.push(code) })
    reader.offer(key('1', { timeStamp: 1000 }), 'take', () => ({}))
    reader.offer(key('2', { timeStamp: 1010 }), 'take', () => ({}))
    reader.dispose()
    clock.advanceTo(3000)
    expect(clock.count).toBe(0)
    expect(reader.offer(key('Enter', { timeStamp: 3000 }), 'take', () => ({}))).toBe(false)
    expect(commits).toEqual([])
  })
})

describe('how the scanner may read a key', () => {
  const field = key('4', { editable: true, scanField: true })
  const other = key('4', { editable: true })
  const amount = key('4', { editable: true, scanField: true, paymentTarget: 'amount' })
  const quantity = key('4', { editable: true, scanField: true, quantityField: true })
  const cases: [string, Partial<PosKeyState>, KeyInput, ScanMode | null][] = [
    ['products tab with nothing open: the scanner takes the keys', {}, key('4'), 'take'],
    ['an error banner does not stop it', { errorShown: true }, key('4'), 'take'],
    ['the search field, a quantity or an amount: watched', {}, field, 'watch'],
    ['a field of the screen in payment mode that is no amount (the search field): watched', { paymentMode: true, keypadOpen: true }, field, 'watch'],
    ['a cart line’s quantity, where Enter sets it: guarded as where Enter completes', {}, quantity, 'guard'],
    ['a cart line’s quantity in payment mode', { paymentMode: true, keypadOpen: true }, quantity, 'guard'],
    ['payment mode with no field: the keys stay the keypad’s, guarded where Enter completes', { paymentMode: true }, key('4'), 'guard'],
    ['the keypad typing from the keyboard', { paymentMode: true, keypadOpen: true }, key('4'), 'guard'],
    ['an amount field in payment, where Enter completes', { paymentMode: true, keypadOpen: true }, amount, 'guard'],
    ['any other field keeps its keys', {}, other, null],
    ['history tab: guarded, for the cart, and its rows keep Enter and Space', { productsTab: false }, key('4'), 'guard'],
    ['while the sale is being stored, in a field: taken, to wait for the outcome', { paymentMode: true, submitting: true }, field, 'take'],
    ['while the sale is being stored, from the keypad', { paymentMode: true, keypadOpen: true, submitting: true }, key('4'), 'take'],
  ]
  for (const [name, state, input, mode] of cases) {
    it(name, () => expect(scannerMode({ ...idle, ...state }, input)).toBe(mode))
  }
})

// A scanner and a hand told apart by pace alone in each field a scan may come into: a barcode typed at
// each pace with an Enter as quick, an amount typed at each pace with its Enter, and bursts whose gaps
// are uneven (a hand's roll-over among its keys, a scanner slowed once by a loaded machine).
describe('a scanner and a hand in the search, a quantity and an amount field', () => {
  const fields: [string, Partial<PosKeyState>, Partial<KeyInput>][] = [
    ['the search field', {}, { editable: true, scanField: true, inSearchField: true }],
    ['a cart line’s quantity', {}, { editable: true, scanField: true, quantityField: true }],
    ['an amount field', { paymentMode: true, keypadOpen: true }, { editable: true, scanField: true, paymentTarget: 'amount' }],
  ]
  // The keys as gaps: the first key at 1000, each further key and then Enter after its gap.
  function typed(text: string, gaps: number[], state: Partial<PosKeyState>, target: Partial<KeyInput>, enter = true) {
    const clock = new FakeClock()
    const commits: string[] = []
    const reader = createScannerReader({ now: () => clock.now, timers: clock, onCommit: ({ code }) => void commits.push(code) })
    const keys = enter ? [...text, 'Enter'] : [...text]
    let at = 1000
    const taken = keys.map((name, i) => {
      if (i > 0) at += gaps[Math.min(i - 1, gaps.length - 1)]
      clock.advanceTo(at)
      const input = key(name, { timeStamp: at, ...target })
      return reader.offer(input, scannerMode({ ...idle, ...state }, input), () => ({}))
    })
    clock.advanceTo(at + 1000)
    return { commits, enterTaken: enter && taken[taken.length - 1] }
  }
  const paces: [number, boolean][] = [
    [10, true],
    [20, true],
    [30, true],
    [40, true],
    [50, false],
    [60, false],
    [70, false],
    [150, false],
  ]
  for (const [field, state, target] of fields) {
    for (const [pace, scan] of paces) {
      it(`${field}: keys ${pace} ms apart and Enter are ${scan ? 'a scan' : 'typing'}`, () => {
        expect(typed('4870001', [pace], state, target)).toEqual({ commits: scan ? ['4870001'] : [], enterTaken: scan })
        expect(typed('200', [pace], state, target).commits).toEqual(scan ? ['200'] : [])
        // With no Enter only the search field reads the pause as the end of a scan.
        const paused = scan && field === 'the search field'
        expect(typed('7000,555', [pace], state, target, false).commits).toEqual(paused ? ['7000,555'] : [])
      })
    }
    const uneven: [string, string, number[], boolean, string[]][] = [
      ['a roll-over of 15 ms among 60 ms keys is typing', '7000,55', [60, 15, 60, 60, 60, 60, 60], true, []],
      ['two roll-overs among 60 ms keys are typing', '2000', [60, 15, 60, 15], true, []],
      ['a hand’s Enter a moment after quick keys is its own', '200', [15, 15, 60], true, []],
      ['a roll-over at the end, no Enter, stays typed', '1000', [60, 60, 12], false, []],
      ['a scan whose keys all come within the pace, one of them slowed to 38 ms, is a scan', '4870001', [15, 15, 38, 15, 15, 15, 15], true, ['4870001']],
      ['a short code slowed past the pace once is typing, whole: no tail is read as a code', '4870001', [15, 15, 90, 15, 15, 15, 15], true, []],
      ['a scan of eight slowed past the pace once, under 150 ms, is one scan, whole', '48700028', [15, 15, 140, 15, 15, 15, 15, 15], true, ['48700028']],
      ['a scan slowed once just before its Enter is one scan too', '4870002000028', [15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 120], true, ['4870002000028']],
      ['a scan slowed twice is typing, whole', '4870002000028', [15, 15, 90, 15, 15, 90, 15], true, []],
      ['a gap of 150 ms splits a burst: its tail of eight is a scan of its own', '1248700028', [15, 150, 15, 15, 15, 15, 15, 15, 15, 15], true, ['48700028']],
      ['a number typed by hand and a scan 100 ms after its last digit: the scan alone', '10004870002000028', [55, 55, 55, 100, ...Array<number>(13).fill(15)], true, ['4870002000028']],
      ['a number typed by hand and a scan slowed once right after it: the scan alone, whole', '10004870002000028', [55, 55, 55, 100, 15, 15, 90, ...Array<number>(10).fill(15)], true, ['4870002000028']],
    ]
    for (const [name, text, gaps, enter, commits] of uneven) {
      it(`${field}: ${name}`, () => expect(typed(text, gaps, state, target, enter).commits).toEqual(commits))
    }
  }
})

// Keys as a scanner sends them under another layout, Space on a button, and what the reader tells the
// context of a burst (typing, at the first sure moment, and its end).
describe('scanner reader: places, buttons and the word on a burst', () => {
  function reader() {
    const clock = new FakeClock()
    const seen: string[] = []
    const scanner = createScannerReader({
      now: () => clock.now,
      timers: clock,
      onCommit: ({ code, typed }) => void seen.push(`scan ${code} ${typed}`),
    })
    const watch = (n: number) => ({ typing: () => seen.push(`typing ${n}`), ended: () => seen.push(`ended ${n}`) })
    let bursts = 0
    const offer = (at: number, name: string, mode: ScanMode, input: Partial<KeyInput> & { code?: string; pressable?: boolean } = {}) => {
      clock.advanceTo(at)
      return scanner.offer({ ...key(name, { timeStamp: at }), ...input }, mode, () => watch(++bursts))
    }
    return { clock, seen, offer, scanner }
  }

  it('reads a kz scan by its places, and hands the field what the layout typed', () => {
    const { seen, offer } = reader()
    const keys: [string, string][] = [['Digit4', 'ғ'], ['Digit8', 'ү'], ['Digit7', '.'], ['Digit0', 'қ']]
    keys.forEach(([code, name], i) => offer(1000 + i * 15, name, 'watch', { code }))
    expect(offer(1060, 'Enter', 'watch', { code: 'NumpadEnter' })).toBe(true)
    expect(seen).toEqual(['scan 4870 ғү.қ'])
  })

  it('Space on a button is a hand’s press, but inside a burst at the pace it is the code’s and presses nothing', () => {
    const { seen, offer } = reader()
    expect(offer(1000, ' ', 'take', { pressable: true })).toBe(false)
    offer(2000, 'A', 'guard', { pressable: true, code: 'KeyA', shiftKey: true })
    expect(offer(2010, ' ', 'guard', { pressable: true, code: 'Space' })).toBe(true)
    offer(2020, 'B', 'guard', { pressable: true, code: 'KeyB', shiftKey: true })
    expect(offer(2030, 'Enter', 'guard', { pressable: true })).toBe(true)
    expect(seen).toEqual(['scan A B A B'])
  })

  it('tells a burst it is typing at its second slow gap, and that it ended, once each', () => {
    const { seen, offer, clock, scanner } = reader()
    offer(1000, '1', 'guard')
    expect(scanner.inDoubt()).toBe(true)
    offer(1060, '2', 'guard')
    expect(seen).toEqual([])
    offer(1120, '3', 'guard')
    expect(seen).toEqual(['typing 1'])
    expect(scanner.inDoubt()).toBe(false)
    expect(offer(1180, 'Enter', 'guard')).toBe(false)
    clock.advanceTo(3000)
    expect(seen).toEqual(['typing 1', 'ended 1'])
  })

  it('a lone key is typing once the pause shows no burst follows', () => {
    const { seen, offer, clock } = reader()
    offer(1000, 'a', 'guard')
    clock.advanceTo(1179)
    expect(seen).toEqual([])
    clock.advanceTo(1180)
    expect(seen).toEqual(['typing 1', 'ended 1'])
  })
})

describe('scanner reader: a keypad scanner with Num Lock off', () => {
  it('reads the keypad digits by their places, and the field holds none of them', () => {
    const clock = new FakeClock()
    const seen: string[] = []
    const reader = createScannerReader({ now: () => clock.now, timers: clock, onCommit: ({ code, typed }) => void seen.push(`${code}|${typed}`) })
    const keys: [string, string][] = [['Numpad4', 'ArrowLeft'], ['Numpad8', 'ArrowUp'], ['Numpad7', 'Home'], ['Numpad0', 'Insert']]
    keys.forEach(([code, name], i) => {
      clock.advanceTo(1000 + i * 15)
      reader.offer({ ...key(name, { timeStamp: clock.now }), code }, 'watch', () => ({}))
    })
    clock.advanceTo(1060)
    expect(reader.offer({ ...key('Enter', { timeStamp: 1060 }), code: 'NumpadEnter' }, 'watch', () => ({}))).toBe(true)
    expect(seen).toEqual(['4870|'])
  })
})
