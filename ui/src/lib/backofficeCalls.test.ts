import { describe, expect, it } from 'vitest'
import { latestLoad, runDialogAction } from './backofficeCalls'

// A promise settled from the test, so answers can be made to come back in any order.
function deferred<T>() {
  let resolve!: (value: T) => void
  let reject!: (error: unknown) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

function recorder() {
  const events: string[] = []
  return {
    events,
    hooks: {
      busy: (on: boolean) => events.push(on ? 'busy' : 'idle'),
      loaded: (value: string, tab: string) => events.push(`loaded ${tab}: ${value}`),
      failed: (error: unknown) => events.push(`failed: ${String(error)}`),
    },
  }
}

describe('latestLoad', () => {
  type Outcome = { kind: 'ok'; value: string } | { kind: 'fail'; error: string }
  const settle = (d: ReturnType<typeof deferred<string>>, o: Outcome) => (o.kind === 'ok' ? d.resolve(o.value) : d.reject(o.error))

  it.each([
    {
      name: 'one call that answers',
      first: { kind: 'ok', value: 'a' } as Outcome,
      second: null,
      order: ['first'],
      events: ['busy', 'loaded units: a', 'idle'],
    },
    {
      name: 'one call that fails',
      first: { kind: 'fail', error: 'down' } as Outcome,
      second: null,
      order: ['first'],
      events: ['busy', 'failed: down', 'idle'],
    },
    {
      name: 'an older answer after the newer one changes nothing',
      first: { kind: 'ok', value: 'old' } as Outcome,
      second: { kind: 'ok', value: 'new' } as Outcome,
      order: ['second', 'first'],
      events: ['busy', 'busy', 'loaded categories: new', 'idle'],
    },
    {
      name: 'an older failure before the newer answer neither shows nor ends the busy mark',
      first: { kind: 'fail', error: 'down' } as Outcome,
      second: { kind: 'ok', value: 'new' } as Outcome,
      order: ['first', 'second'],
      events: ['busy', 'busy', 'loaded categories: new', 'idle'],
    },
    {
      name: 'the newer failure is shown although the older call answered',
      first: { kind: 'ok', value: 'old' } as Outcome,
      second: { kind: 'fail', error: 'down' } as Outcome,
      order: ['first', 'second'],
      events: ['busy', 'busy', 'failed: down', 'idle'],
    },
  ])('$name', async ({ first, second, order, events }) => {
    const { events: seen, hooks } = recorder()
    const answers = [deferred<string>(), deferred<string>()]
    let call = 0
    const load = latestLoad((tab: string) => {
      void tab
      return answers[call++].promise
    }, hooks)
    const runs = [load('units')]
    if (second) runs.push(load('categories'))
    for (const which of order) {
      if (which === 'first') settle(answers[0], first)
      else settle(answers[1], second!)
      await Promise.resolve()
      await Promise.resolve()
    }
    await Promise.all(runs)
    expect(seen).toEqual(events)
  })
})

describe('runDialogAction', () => {
  const dialog = () => ({ open: true, saving: false, error: 'the last refusal', errorDetail: 'the last folder' })

  it('clears the last error and is busy while the action runs, then closes the dialog', async () => {
    const d = dialog()
    const during: unknown[] = []
    const ok = await runDialogAction(d, 'saving', async () => {
      during.push({ ...d })
    }, String)
    expect(during).toEqual([{ open: true, saving: true, error: '', errorDetail: '' }])
    expect(ok).toBe(true)
    expect(d).toEqual({ open: false, saving: false, error: '', errorDetail: '' })
  })

  it('keeps the dialog open with the refusal described, and not busy', async () => {
    const d = { open: true, loading: false, error: '', errorDetail: '' }
    const ok = await runDialogAction(d, 'loading', () => Promise.reject(new Error('in use')), (e) => `refused: ${(e as Error).message}`)
    expect(ok).toBe(false)
    expect(d).toEqual({ open: true, loading: false, error: 'refused: in use', errorDetail: '' })
  })

  it('keeps, under the described refusal, the sentence that names the full disk\'s folder', async () => {
    const full = 'На диске нет места для записи в папку /var/lib/varno'
    const d = { open: true, saving: false, error: '', errorDetail: '' }
    const refusal = { type: 'Database', message: full, detail: full }
    expect(await runDialogAction(d, 'saving', () => Promise.reject(refusal), () => 'mapped')).toBe(false)
    expect(d).toEqual({ open: true, saving: false, error: 'mapped', errorDetail: full })
  })
})
