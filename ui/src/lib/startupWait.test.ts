import { describe, expect, it } from 'vitest'
import {
  durationInUnits,
  sizeInUnits,
  waitForStartup,
  type StartupStatus,
  type StartupStep,
} from './startupWait'

const check = (elapsed: number): StartupStep => ({ notice: 'startup.log_check', bytes: 2e9, expected_s: 80, elapsed_ms: elapsed })
const starting = (step: StartupStep | null): StartupStatus => ({ done: false, step })
const DONE: StartupStatus = { done: true, step: null }

// A shell whose answers, notices and clock the test drives.
function shell(answers: StartupStatus[]) {
  const shown: (string | null)[] = []
  const timers = new Map<number, { at: number; callback: () => void }>()
  let now = 0
  let next = 1
  let changed: (() => void) | null = null
  let asked = 0
  let resolved = false
  const settle = () => new Promise((r) => setTimeout(r, 0))
  const done = waitForStartup({
    status: () => Promise.resolve(answers[Math.min(asked++, answers.length - 1)]),
    onChanged: (handler) => {
      changed = handler
      return () => (changed = null)
    },
    show: (step) => shown.push(step ? `${step.notice}@${step.elapsed_ms}` : null),
    setTimeout: (callback, ms) => {
      timers.set(next, { at: now + ms, callback })
      return next++
    },
    clearTimeout: (handle) => timers.delete(handle as number),
  }).then(() => (resolved = true))
  return {
    shown,
    done,
    resolved: () => resolved,
    listening: () => changed !== null,
    pendingTimers: () => timers.size,
    async notice() {
      changed?.()
      await settle()
    },
    async advance(ms: number) {
      now += ms
      for (const [id, t] of [...timers]) {
        if (t.at <= now) {
          timers.delete(id)
          t.callback()
        }
      }
      await settle()
    },
    settle,
  }
}

describe('the wait for the start-up', () => {
  it.each([
    ['a start already done goes on at once', [DONE], 0, [null]],
    ['a short step ends before its notice is due', [starting(check(0)), DONE], 0, [null, null]],
    ['a step that has run a second is shown at once', [starting(check(4000)), DONE], 0, ['startup.log_check@4000', null]],
    ['a step is shown once it has lasted a second', [starting(check(300)), DONE], 700, [null, 'startup.log_check@1000', null]],
    ['nothing under way yet shows nothing', [starting(null), DONE], 2000, [null, null]],
  ])('%s', async (_name, answers, waitMs, shown) => {
    const s = shell(answers)
    await s.settle()
    await s.advance(waitMs)
    if (!s.resolved()) await s.notice()
    await s.done
    expect(s.shown).toEqual(shown)
    expect(s.listening()).toBe(false)
    expect(s.pendingTimers()).toBe(0)
  })

  it('a notice due after the start ended never shows', async () => {
    const s = shell([starting(check(100)), DONE])
    await s.settle()
    await s.notice()
    await s.advance(5000)
    await s.done
    expect(s.shown).toEqual([null, null])
  })

  it('a shell that cannot answer lets the page go on', async () => {
    let stopped = false
    await waitForStartup({
      status: () => Promise.reject(new Error('framework operation `startup.status` is not allowed')),
      onChanged: () => () => (stopped = true),
      show: () => {},
      setTimeout: () => 0,
      clearTimeout: () => {},
    })
    expect(stopped).toBe(true)
  })
})

describe('sizes and durations as said', () => {
  it.each([
    ['a small file', 400_000, { unit: 'mb', value: 1 }],
    ['a few hundred megabytes', 485_300_000, { unit: 'mb', value: 485 }],
    ['a gigabyte and more', 1_930_000_000, { unit: 'gb', value: 1.9 }],
  ])('%s', (_name, bytes, expected) => expect(sizeInUnits(bytes)).toEqual(expected))

  it.each([
    ['a few seconds round up to five', 1.2, { unit: 'seconds', value: 5 }],
    ['under a minute and a half in seconds', 41, { unit: 'seconds', value: 45 }],
    ['from there whole minutes, up', 89.5 + 1, { unit: 'minutes', value: 2 }],
    ['several minutes', 301, { unit: 'minutes', value: 6 }],
  ])('%s', (_name, seconds, expected) => expect(durationInUnits(seconds)).toEqual(expected))
})
