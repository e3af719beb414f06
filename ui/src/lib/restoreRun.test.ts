import { describe, expect, it } from 'vitest'
import { makeRestoreRun, type RestorePhase } from './restoreRun'

// A restore whose call, notice and answer the test drives step by step.
function harness() {
  const phases: RestorePhase[] = []
  let settle: { resolve: (v: unknown) => void; reject: (e: unknown) => void } | null = null
  let checking: (() => void) | null = null
  let calls = 0
  const run = makeRestoreRun({
    restore: () => {
      calls++
      return new Promise((resolve, reject) => (settle = { resolve, reject }))
    },
    onChecking: (handler) => {
      checking = handler
      return () => (checking = null)
    },
    errorText: (e) => (e as { message: string }).message,
    phaseChanged: (p) => phases.push(p),
  })
  return {
    run,
    phases,
    calls: () => calls,
    notice: () => checking?.(),
    listening: () => checking !== null,
    answer: (ok: boolean, message = '') => (ok ? settle!.resolve(null) : settle!.reject({ message })),
  }
}

describe('a restore run', () => {
  it.each([
    ['a closed dialog shows nothing', false, false, 'cancelled', ['choosing', 'idle'], ''],
    ['a refused file shows its text', true, false, 'Файл не является совместимой базой Varno.', ['choosing', 'checking', 'idle'], 'Файл не является совместимой базой Varno.'],
    ['a refusal before any file was chosen', false, false, 'Доступ запрещён', ['choosing', 'idle'], 'Доступ запрещён'],
    ['a scheduled restore (the program restarts)', true, true, '', ['choosing', 'checking', 'idle'], ''],
  ])('%s', async (_name, chosen, ok, message, phases, shown) => {
    const h = harness()
    const done = h.run.start()
    expect(h.run.phase()).toBe('choosing')
    if (chosen) h.notice()
    h.answer(ok, message)
    expect(await done).toBe(shown)
    expect(h.phases).toEqual(phases)
    expect(h.run.phase()).toBe('idle')
    expect(h.listening()).toBe(false)
  })

  it('says "checking" only after the file was chosen, and only once', async () => {
    const h = harness()
    const done = h.run.start()
    expect(h.phases).toEqual(['choosing'])
    h.notice()
    h.notice()
    expect(h.run.phase()).toBe('checking')
    expect(h.phases).toEqual(['choosing', 'checking'])
    h.answer(false, 'boom')
    await done
    // A late notice after the answer changes nothing.
    h.notice()
    expect(h.run.phase()).toBe('idle')
  })

  it('runs one restore at a time', async () => {
    const h = harness()
    const first = h.run.start()
    expect(await h.run.start()).toBe('')
    expect(h.calls()).toBe(1)
    h.answer(false, 'cancelled')
    await first
    const again = h.run.start()
    expect(h.calls()).toBe(2)
    h.answer(false, 'cancelled')
    await again
  })
})
