// The wall-clock refresh: it runs at once and then on the local :00 and :30, whenever it was started, with
// timers that fire late or a little early, in a zone whose offset is no whole half-minute, and stops for good.
import { describe, expect, it } from 'vitest'
import { msToNextTick, startWallTicker, WALL_TICK_MS, type TickTimers } from './wallTicker'

const NOON = Date.UTC(2026, 2, 2, 12, 0, 0)
const at = (seconds: number) => NOON + seconds * 1000
const seconds = (ms: number) => (ms - NOON) / 1000

// Timers that run when the test moves time on: `lateMs` after their due time, and with a wait scaled by
// 1 + `drift` (a timer clock that runs fast fires a little early), in whole milliseconds.
function fakeTimers(start: number, lateMs: number, drift = 0) {
  let now = start
  let next = 1
  const pending = new Map<number, { callback: () => void; fireAt: number }>()
  const timers: TickTimers = {
    setTimeout(callback, ms) {
      const id = next++
      pending.set(id, { callback, fireAt: now + Math.round(ms * (1 + drift)) + lateMs })
      return id
    },
    clearTimeout(handle) {
      pending.delete(handle as number)
    },
  }
  function runUntil(end: number): void {
    for (;;) {
      const due = [...pending.entries()].sort((a, b) => a[1].fireAt - b[1].fireAt)[0]
      if (!due || due[1].fireAt > end) break
      pending.delete(due[0])
      now = due[1].fireAt
      due[1].callback()
    }
    now = end
  }
  return { timers, runUntil, now: () => now, pending: () => pending.size }
}

describe('the wait to the next half-minute', () => {
  it.each<[string, number, number]>([
    ['ten seconds into a minute', at(10), 20_000],
    ['one millisecond before the minute', at(59.999), 1],
    ['on the minute: the next half-minute, not at once', at(60), WALL_TICK_MS],
    ['on the half-minute', at(30), WALL_TICK_MS],
    ['just past the half-minute', at(30.001), 29_999],
    ['a time before the epoch', -10_000, 10_000],
  ])('%s', (_name, wallMs, expected) => {
    expect(msToNextTick(wallMs)).toBe(expected)
  })
})

describe('ticking on the wall clock', () => {
  it.each<[string, number, number, number, number, number[]]>([
    // name, start (s after 12:00), lateness (ms), drift, zone offset (ms), ticks (s after 12:00) to 12:01:40
    ['started ten seconds into the minute', 10, 0, 0, 0, [10, 30, 60, 90]],
    ['started on the half-minute', 30, 0, 0, 0, [30, 60, 90]],
    ['started just before the minute', 59.999, 0, 0, 0, [59.999, 60, 90]],
    ['late timers never add up their delay', 10, 400, 0, 0, [10, 30.4, 60.4, 90.4]],
    ['an early timer runs again at the half-minute', 10, 0, -0.0001, 0, [10, 29.998, 30, 59.997, 60, 89.997, 90]],
    ['a whole-hour zone keeps the same instants', 10, 0, 0, 5 * 3_600_000, [10, 30, 60, 90]],
    ['a zone twelve seconds off a half-minute', 10, 0, 0, 12_000, [10, 18, 48, 78]],
  ])('%s', (_name, start, late, drift, offset, expected) => {
    const clock = fakeTimers(at(start), late, drift)
    const ticks: number[] = []
    startWallTicker({ now: clock.now, toWall: (ms) => ms + offset, timers: clock.timers, onTick: (ms) => ticks.push(seconds(ms)) })
    clock.runUntil(at(100))
    expect(ticks).toEqual(expected)
  })

  it('shows every new minute within the timers’ delay of its start', () => {
    const clock = fakeTimers(at(7.25), 250)
    const ticks: number[] = []
    startWallTicker({ now: clock.now, toWall: (ms) => ms, timers: clock.timers, onTick: (ms) => ticks.push(ms) })
    clock.runUntil(at(3600))
    for (let minute = 1; minute < 60; minute++) {
      const first = ticks.find((t) => t >= at(minute * 60))!
      expect(first - at(minute * 60), `minute ${minute}`).toBe(250)
    }
  })

  it('stops for good, its timer cleared', () => {
    const clock = fakeTimers(at(10), 0)
    const ticks: number[] = []
    const stop = startWallTicker({ now: clock.now, toWall: (ms) => ms, timers: clock.timers, onTick: (ms) => ticks.push(seconds(ms)) })
    clock.runUntil(at(45))
    stop()
    expect(clock.pending()).toBe(0)
    clock.runUntil(at(200))
    expect(ticks).toEqual([10, 30])
  })
})
