// Who gets a key and a scan as layers open and close over each other: Escape and keys for the layer on
// top only, scans read, refused in words, or held until the layer on top reads them. Fake clock; a
// scan is sent at a scanner's pace, and the fields are plain objects.
import { describe, expect, it } from 'vitest'
import { createInputStack, DEFAULT_REFUSAL, LAYERS, type InputLayer, type KeyEventLike, type ScanAnswer, type ScanHold } from './inputStack'
import { FakeClock } from './posKeys.fixture'

// A target: a field (typed text kept in `value`, the input events its owner saw counted in `events`), a
// button, or the page; `number` and `barcode` mark the fields that take a number or a barcode.
interface Target {
  field: boolean
  value: string
  events?: number
  button?: boolean
  number?: boolean
  barcode?: boolean
}

function harness() {
  const clock = new FakeClock()
  const seen: string[] = []
  const targetOf = (target: EventTarget | null) => target as Target | null
  const stack = createInputStack({
    now: () => clock.now,
    timers: clock,
    editable: (target) => targetOf(target)?.field ?? false,
    textField: (target) => targetOf(target)?.field ?? false,
    pressable: (target) => targetOf(target)?.button ?? false,
    holdTarget: (target, quiet) => {
      const field = targetOf(target)
      const kept = field?.value ?? ''
      const hold: ScanHold = () => {
        if (field) field.value = kept
        quiet.drop()
        return true
      }
      hold.typing = () => quiet.release()
      return hold
    },
    resend: (targets) => {
      for (const target of targets) {
        const field = targetOf(target)!
        field.events = (field.events ?? 0) + 1
      }
    },
    barcodeField: (target) => {
      const field = targetOf(target)
      if (!field?.barcode) return null
      const kept = field.value
      const hold: ScanHold = (burst) => {
        field.value = kept + burst.code
        return false
      }
      hold.passEnter = true
      return hold
    },
    numberField: (target) => targetOf(target)?.number ?? false,
    typeInto: (target, text, quietly) => {
      const field = targetOf(target)!
      field.value += text
      if (!quietly) field.events = (field.events ?? 0) + 1
    },
  })
  // Sends a key through both phases; a field that is not taken from types its character, with an input
  // event that reaches its owner unless the stack holds it back. `extra` sets the key's place and flags.
  function press(key: string, target: Target | null, at = clock.now, extra: Partial<KeyEventLike> = {}): boolean {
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
      ...extra,
    }
    stack.capture(event)
    if (stopped) return true
    if (target?.field && key.length === 1 && !prevented) {
      target.value += key
      let held = false
      stack.fieldEvent({ target: target as unknown as EventTarget, isTrusted: true, stopImmediatePropagation: () => (held = true) })
      if (!held) target.events = (target.events ?? 0) + 1
    }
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
    const field: Target = { field: true, value: '2' }
    scan('4870001', field)
    expect(field.value).toBe('2')
    // None of the scan's input events reached the form.
    expect(field.events).toBeUndefined()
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
    login = 'wait'
    scan('111')
    leave()
    scan('222')
    let ready = false
    stack.push(layer('pos', LAYERS.screen, { scans: () => (ready ? reads('pos') : 'wait') }))
    scan('333')
    expect(seen).toEqual([])
    ready = true
    stack.changed()
    scan('444')
    expect(seen).toEqual(['scan pos 111', 'scan pos 222', 'scan pos 333', 'scan pos 444'])
  })

  it('held scans are refused once when the holder turns back to refusing, and dropped by a layer that reads none', () => {
    const { seen, stack, scan, layer } = harness()
    let login: ScanAnswer = 'wait'
    stack.push(layer('login', LAYERS.screen, { scans: () => login }))
    scan('111')
    scan('222')
    login = { refuse: 'auth.scanner_after_login' }
    stack.changed()
    login = 'wait'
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

describe('held keys, typing over a dialog, numbers and barcodes by their places', () => {
  const at = (code: string) => ({ code })

  it('a held key acts once until released, anywhere but in a text field’s editing; a held Escape closes one layer', () => {
    const { seen, stack, press, layer } = harness()
    stack.push(layer('screen', LAYERS.screen))
    const close = stack.push(layer('dialog', LAYERS.dialog, { escape: () => (seen.push('escape dialog'), close()) }))
    const repeat = { repeat: true }
    press('Escape', null, 1000)
    press('Escape', null, 1500, repeat)
    press('Escape', null, 1533, repeat)
    press('Enter', null, 2000)
    press('Enter', null, 2500, repeat)
    press('Enter', null, 3000)
    expect(seen).toEqual(['escape dialog', 'key screen Enter', 'key screen Enter'])
    // A held Backspace or character in a text field edits on.
    const field = { field: true, value: '' }
    press('Backspace', field, 4000)
    press('Backspace', field, 4500, repeat)
    press('a', field, 5000)
    press('a', field, 5500, repeat)
    expect(field.value).toBe('aa')
    expect(seen.filter((s) => s.includes('Backspace'))).toEqual(['key screen Backspace', 'key screen Backspace'])
  })

  it('over a dialog a hand’s keys reach the form once it is sure they are typing, each field event once', () => {
    const { stack, press, layer, reads, clock } = harness()
    stack.push(layer('pos', LAYERS.screen, { scans: () => reads('pos') }))
    stack.push(layer('return', LAYERS.dialog))
    const quantity: Target = { field: true, value: '' }
    press('1', quantity, 1000)
    press('2', quantity, 1060)
    expect(quantity.events).toBeUndefined()
    press('3', quantity, 1120)
    expect(quantity).toEqual({ field: true, value: '123', events: 2 })
    clock.advanceTo(2000)
    press('4', quantity, 2000)
    clock.advanceTo(2500)
    expect(quantity).toEqual({ field: true, value: '1234', events: 3 })
  })

  it('a number field takes a kz number row key as its digit, quietly while a burst may be a scan', () => {
    const { stack, press, layer, reads, clock } = harness()
    stack.push(layer('pos', LAYERS.screen, { scans: () => reads('pos') }))
    stack.push(layer('return', LAYERS.dialog))
    const quantity: Target = { field: true, value: '', number: true }
    expect(press(',', quantity, 1000, at('Digit6'))).toBe(true)
    expect(quantity.value).toBe('6')
    clock.advanceTo(1500)
    expect(quantity.events).toBe(1)
  })

  it('where no layer reads scans, a barcode field gets the code by its places and keeps the scan’s Enter', () => {
    const { seen, stack, press, layer } = harness()
    stack.push(layer('receipt form', LAYERS.dialog))
    const picker = { field: true, value: '', barcode: true }
    const keys: [string, string][] = [['Digit4', 'ғ'], ['Digit8', 'ү'], ['Digit7', '.']]
    keys.forEach(([code, name], i) => press(name, picker, 1000 + i * 15, at(code)))
    expect(press('Enter', picker, 1050, at('Enter'))).toBe(false)
    expect(picker.value).toBe('487')
    expect(seen).toEqual(['key receipt form Enter'])
  })
})
