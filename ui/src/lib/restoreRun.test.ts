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
    shown: (e) => ({ text: (e as { message: string }).message, detail: (e as { detail?: string }).detail ?? '' }),
    phaseChanged: (p) => phases.push(p),
  })
  return {
    run,
    phases,
    calls: () => calls,
    notice: () => checking?.(),
    listening: () => checking !== null,
    answer: (ok: boolean, message = '', detail?: string) =>
      ok ? settle!.resolve(null) : settle!.reject({ message, detail }),
  }
}

describe('a restore run', () => {
  it.each([
    ['a closed dialog shows nothing', false, false, 'cancelled', undefined, ['choosing', 'idle'], null],
    ['a refused file shows its text', true, false, 'Файл не является совместимой базой Varno.', undefined, ['choosing', 'checking', 'idle'], { text: 'Файл не является совместимой базой Varno.', detail: '' }],
    ['a refusal that names a table shows the name under it', true, false, 'Файл не является совместимой базой Varno.', 'В таблице products есть значение, которое программа не может прочитать', ['choosing', 'checking', 'idle'], { text: 'Файл не является совместимой базой Varno.', detail: 'В таблице products есть значение, которое программа не может прочитать' }],
    ['a refusal before any file was chosen', false, false, 'Доступ запрещён', undefined, ['choosing', 'idle'], { text: 'Доступ запрещён', detail: '' }],
    ['a scheduled restore (the program restarts)', true, true, '', undefined, ['choosing', 'checking', 'idle'], null],
  ])('%s', async (_name, chosen, ok, message, detail, phases, shown) => {
    const h = harness()
    const done = h.run.start()
    expect(h.run.phase()).toBe('choosing')
    if (chosen) h.notice()
    h.answer(ok, message, detail)
    expect(await done).toEqual(shown)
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
    expect(await h.run.start()).toBeNull()
    expect(h.calls()).toBe(1)
    h.answer(false, 'cancelled')
    await first
    const again = h.run.start()
    expect(h.calls()).toBe(2)
    h.answer(false, 'cancelled')
    await again
  })
})
