import { describe, expect, it, vi } from 'vitest'
import { makeFlash, type TimerApi } from './flash'

describe('the success line', () => {
  it('empties after its time, and a second text goes with the first timer', () => {
    const timers: { fn: () => void; ms: number }[] = []
    const fake: TimerApi = { setTimeout: (fn, ms) => timers.push({ fn, ms }), clearTimeout: vi.fn() }
    let shown = ''
    const flash = makeFlash((t) => (shown = t), 3000, fake)
    flash.show('one')
    flash.show('two')
    expect(shown).toBe('two')
    expect(timers.map((t) => t.ms)).toEqual([3000])
    timers[0].fn()
    expect(shown).toBe('')
  })
})
