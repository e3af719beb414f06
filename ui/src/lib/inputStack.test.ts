// Who gets a key and a scan as layers open and close over each other: Escape and keys for the layer on
// top only, scans read, refused in words, or held until the layer on top reads them. Fake clock; a
// scan is sent at a scanner's pace, and the fields are plain objects.
import { describe, expect, it } from 'vitest'
import { createInputStack, DEFAULT_REFUSAL, LAYERS, type InputLayer, type KeyEventLike, type ScanAnswer } from './inputStack'
import { FakeClock } from './posKeys.fixture'

// A target: a field (typed text kept in `value`) or the page.
interface Target {
  field: boolean
  value: string
}

function harness() {
  const clock = new FakeClock()
  const seen: string[] = []
  const stack = createInputStack({
    now: () => clock.now,
    timers: clock,
    editable: (target) => (target as Target | null)?.field ?? false,
    holdTarget: (target) => {
      const field = target as Target | null
      const kept = field?.value ?? ''
      return () => {
        if (field) field.value = kept
        return true
      }
    },
  })
  // Sends a key through both phases; a field that is not taken from types its character.
  function press(key: string, target: Target | null, at = clock.now): boolean {
    clock.advanceTo(at)
    let prevented = false
    let stopped = false
    const event: KeyEventLike = {
      key,
      shiftKey: false,
      ctrlKey: false,
      metaKey: false,
      altKey: false,
      repeat: false,
      timeStamp: at,
      target: target as EventTarget | null,
      get defaultPrevented() {
        return prevented
      },
      preventDefault: () => (prevented = true),
      stopPropagation: () => (stopped = true),
    }
    stack.capture(event)
    if (stopped) return true
    if (target?.field && key.length === 1) target.value += key
    stack.bubble(event)
    return prevented
  }
  function scan(code: string, target: Target | null = null, gap = 15, enter = true): void {
    let at = clock.now + 500
    for (const ch of code) {
      press(ch, target, at)
      at += gap
    }
    if (enter) press('Enter', target, at)
    clock.advanceTo(at + 500)
  }
  function layer(name: string, level: number, extra: Partial<InputLayer> = {}): InputLayer {
    return {
      level,
      escape: () => seen.push(`escape ${name}`),
      // Named keys only: a character is typing, seen in the field.
      keys: (event) => {
        if (event.key.length > 1) seen.push(`key ${name} ${event.key}`)
      },
      refused: (words) => seen.push(`refused ${name} ${words}`),
      ...extra,
    }
  }
  const reads = (name: string) => (code: string) => seen.push(`scan ${name} ${code}`)
  return { clock, seen, stack, press, scan, layer, reads }
}

describe('the layer on top', () => {
  // Each step opens a layer ("name:level"), closes one ("-name") or presses Escape ("esc").
  const cases: [string, string[], string[]][] = [
    ['nothing open: Escape goes nowhere', ['esc'], []],
    ['a dialog over another takes Escape alone, then the one under it', ['detail:1000', 'return:1100', 'esc', '-return', 'esc'], ['escape return', 'escape detail']],
    ['a higher level is on top whatever opened last', ['demo:2500', 'shift:1000', 'esc'], ['escape demo']],
    ['of one level the last opened', ['a:1000', 'b:1000', 'esc'], ['escape b']],
    ['opened again it is back on top of its level', ['a:1000', 'b:1000', 'a:1000', 'esc'], ['escape a']],
    ['one under another closed first keeps the top in place', ['a:1000', 'b:1000', '-a', 'esc'], ['escape b']],
  ]
  for (const [name, steps, expected] of cases) {
    it(name, () => {
      const { seen, stack, press, layer } = harness()
      const layers = new Map<string, InputLayer>()
      const removers = new Map<string, () => void>()
      for (const step of steps) {
        if (step === 'esc') press('Escape', null)
        else if (step.startsWith('-')) removers.get(step.slice(1))!()
        else {
          const [id, level] = step.split(':')
          if (!layers.has(id)) layers.set(id, layer(id, Number(level)))
          removers.set(id, stack.push(layers.get(id)!))
        }
      }
      expect(seen).toEqual(expected)
    })
  }

  it('keys go to the layer on top only, and an Escape already used is left alone', () => {
    const { seen, stack, press, layer } = harness()
    stack.push(layer('screen', LAYERS.screen))
    const close = stack.push(layer('dialog', LAYERS.dialog))
    press('F9', null)
    close()
    press('F9', null)
    const event = { key: 'Escape', defaultPrevented: true } as KeyEventLike
    stack.push(layer('picker', LAYERS.dialog))
    stack.bubble(event)
    expect(seen).toEqual(['key dialog F9', 'key screen F9'])
    expect(stack.levels()).toEqual([LAYERS.screen, LAYERS.dialog])
  })
})

describe('where a scan goes', () => {
  it('a dialog over a screen that reads scans refuses them in words and adds nothing; closed, the scan reads', () => {
    const { seen, stack, scan, layer, reads } = harness()
    stack.push(layer('pos', LAYERS.screen, { scans: () => reads('pos') }))
    const close = stack.push(layer('parked', LAYERS.dialog))
    const field = { field: true, value: '2' }
    scan('4870001', field)
    expect(field.value).toBe('2')
    close()
    scan('4870001')
    expect(seen).toEqual([`refused parked ${DEFAULT_REFUSAL}`, 'scan pos 4870001'])
  })

  it('a dialog where nothing reads scans leaves them to its fields as typing', () => {
    const { seen, stack, scan, layer } = harness()
    stack.push(layer('product', LAYERS.dialog))
    const barcode = { field: true, value: '' }
    scan('4870001', barcode)
    expect(barcode.value).toBe('4870001')
    expect(seen).toEqual(['key product Enter'])
  })

  it('a layer with words of its own refuses in them, and its Enter is not the scan’s', () => {
    const { seen, stack, scan, layer } = harness()
    stack.push(layer('login', LAYERS.screen, { scans: () => ({ refuse: 'auth.scanner_after_login' }) }))
    scan('4870001')
    expect(seen).toEqual(['refused login auth.scanner_after_login'])
  })

  it('held scans go on in order once the layer reads them, across a screen giving way to the next', () => {
    const { seen, stack, scan, layer, reads } = harness()
    let login: ScanAnswer = { refuse: 'auth.scanner_after_login' }
    const leave = stack.push(layer('login', LAYERS.screen, { scans: () => login }))
    login = 'hold'
    scan('111')
    leave()
    scan('222')
    let ready = false
    stack.push(layer('pos', LAYERS.screen, { scans: () => (ready ? reads('pos') : 'hold') }))
    scan('333')
    expect(seen).toEqual([])
    ready = true
    stack.changed()
    scan('444')
    expect(seen).toEqual(['scan pos 111', 'scan pos 222', 'scan pos 333', 'scan pos 444'])
  })

  it('held scans are refused once when the holder turns back to refusing, and dropped by a layer that reads none', () => {
    const { seen, stack, scan, layer } = harness()
    let login: ScanAnswer = 'hold'
    stack.push(layer('login', LAYERS.screen, { scans: () => login }))
    scan('111')
    scan('222')
    login = { refuse: 'auth.scanner_after_login' }
    stack.changed()
    login = 'hold'
    scan('333')
    stack.push(layer('settings', LAYERS.screen, { scans: () => null }))
    stack.changed()
    expect(seen).toEqual(['refused login auth.scanner_after_login'])
  })

  it('with no layer open the reader takes nothing', () => {
    const { seen, press } = harness()
    expect(press('4', null)).toBe(false)
    expect(seen).toEqual([])
  })
})
