// The first screen's faces: the start waits for them, but a face that fails, throws or hangs never holds it
// past the time limit, and a page without a font set starts at once.
import { describe, expect, it } from 'vitest'
import { FACES_TIME_LIMIT_MS, FIRST_SCREEN_FACES, loadFirstScreenFaces, type FaceLoader } from './fontFaces'

type Outcome = 'loads' | 'fails' | 'throws' | 'hangs'

// A font set whose every load ends as `outcome` for the faces named in `which` (every face otherwise loads),
// and a timer that runs its callback only when the test says so.
function setUp(outcome: Outcome, which: readonly string[]) {
  const asked: string[] = []
  const fonts: FaceLoader = {
    load(font) {
      asked.push(font)
      const kind = which.includes(font) ? outcome : 'loads'
      if (kind === 'throws') throw new SyntaxError('bad font description')
      if (kind === 'fails') return Promise.reject(new Error('network'))
      if (kind === 'hangs') return new Promise(() => {})
      return Promise.resolve([])
    },
  }
  let expire: (() => void) | null = null
  let limitMs = 0
  const timer = {
    setTimeout(callback: () => void, ms: number) {
      expire = callback
      limitMs = ms
    },
  }
  return { asked, fonts, timer, expire: () => expire?.(), limitMs: () => limitMs }
}

// Whether the promise has settled once every pending callback has run.
async function settled(promise: Promise<void>): Promise<boolean> {
  let done = false
  void promise.then(() => (done = true))
  for (let i = 0; i < 10; i++) await Promise.resolve()
  return done
}

describe('loading the first screen faces', () => {
  it.each<[string, Outcome, readonly string[], boolean]>([
    ['every face loads: done without the limit', 'loads', [], true],
    ['a face fails: done without the limit', 'fails', ['600 14px Inter'], true],
    ['every face fails', 'fails', FIRST_SCREEN_FACES, true],
    ['the icon font description is refused', 'throws', ['14px primeicons'], true],
    ['a face hangs: waits for the limit', 'hangs', ['700 14px Inter'], false],
  ])('%s', async (_name, outcome, which, doneBeforeLimit) => {
    const s = setUp(outcome, which)
    const loading = loadFirstScreenFaces(s.fonts, s.timer)
    expect(s.asked).toEqual([...FIRST_SCREEN_FACES])
    expect(s.limitMs()).toBe(FACES_TIME_LIMIT_MS)
    expect(await settled(loading)).toBe(doneBeforeLimit)
    s.expire()
    expect(await settled(loading)).toBe(true)
  })

  it('starts at once where the page has no font set', async () => {
    expect(await settled(loadFirstScreenFaces(undefined, { setTimeout: () => undefined }))).toBe(true)
  })
})
