// The first-launch demo offer: who is offered it, when the back end is asked, and that it is made at most
// once while the page is open.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createDemoOffer } from './demoOffer'

let warn: ReturnType<typeof vi.spyOn>
beforeEach(() => {
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => {
  vi.restoreAllMocks()
})

function rig(owner: boolean, answer: () => Promise<boolean>) {
  const viewer = { owner }
  const checkFirstLaunch = vi.fn(answer)
  const offer = createDemoOffer({ isOwner: () => viewer.owner, checkFirstLaunch })
  return { offer, viewer, checkFirstLaunch }
}

describe('the demo data offer', () => {
  it.each<[string, boolean, boolean, () => Promise<boolean>, boolean, number]>([
    ['the owner on empty reference lists is offered it', true, true, async () => true, true, 1],
    ['the owner with some reference data is not', true, true, async () => false, false, 1],
    ['a cashier is never offered it, nor is the back end asked', false, true, async () => true, false, 0],
    ['nobody logged in: nothing is asked', true, false, async () => true, false, 0],
  ])('%s', async (_name, owner, authenticated, answer, visible, asked) => {
    const { offer, checkFirstLaunch } = rig(owner, answer)
    await offer.authChanged(authenticated)
    expect(offer.state.visible).toBe(visible)
    expect(checkFirstLaunch).toHaveBeenCalledTimes(asked)
  })

  it('a failing check is a console warning only', async () => {
    const failure = new Error('Ошибка базы данных. Повторите попытку.')
    const { offer } = rig(true, async () => {
      throw failure
    })
    await offer.authChanged(true)
    expect(offer.state.visible).toBe(false)
    expect(warn).toHaveBeenCalledWith('[FIX:demo-dialog] checkFirstLaunch failed', failure)
  })

  it('once skipped or loaded, no later owner login in this page brings it back', async () => {
    const { offer, checkFirstLaunch } = rig(true, async () => true)
    await offer.authChanged(true)
    offer.done()
    expect(offer.state).toEqual({ visible: false, handled: true })
    await offer.authChanged(false)
    await offer.authChanged(true)
    expect(offer.state.visible).toBe(false)
    expect(checkFirstLaunch).toHaveBeenCalledTimes(1)
  })

  it('an answer that arrives after the dialog was dealt with does not bring it back', async () => {
    let answer!: (value: boolean) => void
    const { offer } = rig(true, () => new Promise((r) => (answer = r)))
    const first = offer.authChanged(true)
    offer.done()
    answer(true)
    await first
    expect(offer.state.visible).toBe(false)
  })

  it("a cashier's login asks nothing; the owner's next login in the same page is offered it", async () => {
    const { offer, viewer, checkFirstLaunch } = rig(false, async () => true)
    await offer.authChanged(true)
    viewer.owner = true
    await offer.authChanged(false)
    await offer.authChanged(true)
    expect(checkFirstLaunch).toHaveBeenCalledTimes(1)
    expect(offer.state.visible).toBe(true)
  })
})
