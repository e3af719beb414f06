// The stack of focus scopes: where the focus goes back once scopes have closed, which focus a dialog on
// top brings back in, and the stack's order of events (a closing scope stops reclaiming at once, gives
// the focus back only once the page has settled, the window's focus coming back). Elements here are
// names "scope/element"; a scope holds the names that begin with its own.
import { describe, expect, it } from 'vitest'
import { createFocusStack, focusBack, HELD_LIMIT_MS, HELD_STEP_MS, reclaimTarget, type FocusScope } from './focusScopes'

const scope = (name: string, home: string | null, guards = true, level = 1000): FocusScope<string> => ({
  contains: (element) => element.startsWith(`${name}/`),
  home: () => home,
  guards,
  level,
})
const screen = scope('screen', 'screen/search', false, 0)
const detail = scope('detail', 'detail/close')

describe('where the focus goes back once scopes have closed', () => {
  const gone = new Set(['form/name', 'detail/return', 'screen/sale-row'])
  const shown = (element: string) => !gone.has(element)
  const cases: [string, string | null, (string | null)[], FocusScope<string> | null, string | null][] = [
    ['where it was, nothing having the focus now', null, ['screen/new-product'], screen, 'screen/new-product'],
    ['left alone where the screen put it (its search field)', 'screen/search', ['screen/park'], screen, null],
    ['left alone on the navigation beside the screen', 'nav/reports', ['screen/park'], screen, null],
    ['where it was gone: the screen\'s first field', null, ['screen/sale-row'], screen, 'screen/search'],
    ['opened over nothing focused: the screen\'s first field', null, [null], screen, 'screen/search'],
    ['a question closed with its form: where the form was opened from', null, ['form/name', 'screen/new-product'], screen, 'screen/new-product'],
    ['a dialog closed over another: its opener in the one under it', null, ['detail/open-return'], detail, 'detail/open-return'],
    ['its opener gone (the sale returned): the dialog\'s own first focus', null, ['detail/return'], detail, 'detail/close'],
    ['a focus behind the dialog still open is not left there', 'screen/search', ['detail/open-return'], detail, 'detail/open-return'],
    ['an opener outside the dialog now on top is not gone back to', null, ['screen/park'], detail, 'detail/close'],
    ['no scope left: where it was', null, ['login/pin'], null, 'login/pin'],
    ['no scope left and where it was gone: nowhere', null, ['form/name'], null, null],
  ]
  it.each(cases)('%s', (_name, active, before, top, expected) => {
    expect(focusBack(active, before, top, shown)).toBe(expected)
  })
})

describe('a focus that lands outside the scope on top', () => {
  const shown = (element: string) => element !== 'detail/gone'
  const cases: [string, string, FocusScope<string> | null, string | null, string | null][] = [
    ['inside the dialog on top: stays', 'detail/print', detail, 'detail/close', null],
    ['behind the dialog: back to the element that had it last', 'screen/search', detail, 'detail/print', 'detail/print'],
    ['behind, the last one gone: the dialog\'s first focus', 'screen/search', detail, 'detail/gone', 'detail/close'],
    ['behind, nothing inside had it yet: the dialog\'s first focus', 'screen/search', detail, null, 'detail/close'],
    ['a screen on top guards nothing', 'nav/reports', screen, 'screen/search', null],
    ['no scope at all', 'login/pin', null, null, null],
  ]
  it.each(cases)('%s', (_name, target, top, last, expected) => {
    expect(reclaimTarget(target, top, last, shown)).toBe(expected)
  })
})

// A stack over a fake page: `active` is the focused element, `focus` moves it (and tells the stack, as
// the page's focusin does), `settle` runs what waits for the render.
function rig(hidden: string[] = []) {
  const gone = new Set(hidden)
  // Disabled for now, still on the page.
  const held = new Set<string>()
  const timers: (() => void)[] = []
  const waiting: (() => void)[] = []
  const page = {
    active: null as string | null,
    moves: [] as string[],
    settle: () => waiting.splice(0).forEach((run) => run()),
    held,
    // Runs the timers due now (each a step of HELD_STEP_MS); answers how many ran.
    tick: () => timers.splice(0).map((run) => run()).length,
    remove: (...elements: string[]) => {
      elements.forEach((e) => gone.add(e))
      if (page.active !== null && gone.has(page.active)) page.active = null
    },
  }
  const stack = createFocusStack<string>({
    active: () => page.active,
    shown: (element) => !gone.has(element) && !held.has(element),
    held: (element) => held.has(element),
    later: (run) => void timers.push(run),
    focus: (element) => {
      page.moves.push(element)
      put(element)
    },
    settle: (run) => waiting.push(run),
  })
  function put(element: string): void {
    page.active = element
    stack.focused(element)
  }
  return { page, stack, put }
}

describe('the stack of focus scopes', () => {
  it('a dialog on top brings a focus taken behind it back in; closed, it stops at once and gives the focus back once the page has settled', () => {
    const { page, stack, put } = rig()
    stack.open(screen)
    put('screen/park')
    const close = stack.open(detail)
    put('detail/print')
    put('screen/search')
    expect(page.active).toBe('detail/print')
    close()
    page.remove('detail/print')
    put('screen/cart-line')
    expect(page.active, 'nothing reclaims while it closes').toBe('screen/cart-line')
    page.active = null
    page.settle()
    expect(page.active).toBe('screen/park')
  })

  it('leaves the focus where the screen put it while the dialog closed', () => {
    const { page, stack, put } = rig()
    stack.open(screen)
    put('screen/sale-row')
    const close = stack.open(detail)
    put('detail/close')
    close()
    page.remove('detail/close')
    put('screen/search')
    page.moves.length = 0
    page.settle()
    expect(page.active).toBe('screen/search')
    expect(page.moves).toEqual([])
  })

  it('a form and the question over it closed together give the focus to where the form opened from', () => {
    const { page, stack, put } = rig()
    stack.open(screen)
    put('screen/new-product')
    const closeForm = stack.open(scope('form', 'form/name'))
    put('form/name')
    const closeQuestion = stack.open(scope('question', 'question/keep', true, 1100))
    put('question/discard')
    closeForm()
    closeQuestion()
    page.remove('form/name', 'question/discard')
    page.settle()
    expect(page.active).toBe('screen/new-product')
  })

  it('the scope on top is the highest drawn: a dialog opened under the one on top does not take it', () => {
    const { page, stack, put } = rig()
    const offer = scope('offer', 'offer/load', true, 2500)
    stack.open(offer)
    put('offer/load')
    stack.open(scope('shift', 'shift/open'))
    expect(stack.top()).toBe(offer)
    put('shift/open')
    expect(page.active).toBe('offer/load')
  })

  it.each([
    ['nothing has the focus', null, 'detail/print'],
    ['the focus went behind the dialog', 'screen/search', 'detail/print'],
    ['the focus is still inside', 'detail/close', 'detail/close'],
  ])('the window gets the focus back and %s', (_name, now, expected) => {
    const { page, stack, put } = rig()
    stack.open(screen)
    stack.open(detail)
    put('detail/print')
    page.active = now
    stack.windowFocused()
    expect(page.active).toBe(expected)
  })

  // A screen whose backup button was pressed (disabled while its file chooser is open), and the window's
  // focus back from the chooser before the button is enabled again.
  function overScreen() {
    const r = rig()
    r.stack.open(screen)
    return r
  }
  function chooserClosed({ page, stack, put }: ReturnType<typeof rig>): void {
    put('screen/backup')
    page.held.add('screen/backup')
    page.active = null
    stack.windowFocused()
  }

  it('the window gets the focus back before the button that opened a file chooser is enabled again: the focus waits for it', () => {
    const r = overScreen()
    chooserClosed(r)
    const { page } = r
    expect(page.active, 'not sent to the first field meanwhile').toBe(null)
    page.tick()
    expect(page.active).toBe(null)
    page.held.delete('screen/backup')
    page.tick()
    expect(page.active).toBe('screen/backup')
    expect(page.tick(), 'the wait is over').toBe(0)
  })

  it('a wait for a held button ends when a focus lands elsewhere, and after its limit goes to the first field', () => {
    const r = overScreen()
    chooserClosed(r)
    const { page, put } = r
    put('screen/name')
    page.held.delete('screen/backup')
    page.tick()
    expect(page.active, 'the person moved on').toBe('screen/name')

    chooserClosed(r)
    for (let waited = 0; waited < HELD_LIMIT_MS; waited += HELD_STEP_MS) page.tick()
    expect(page.active).toBe('screen/search')
    expect(page.tick()).toBe(0)
  })

  it('the window gets the focus back over a screen: where it was, else its first field', () => {
    const { page, stack, put } = rig()
    stack.open(screen)
    put('screen/backup')
    page.active = null
    stack.windowFocused()
    expect(page.active).toBe('screen/backup')
    page.remove('screen/backup')
    stack.windowFocused()
    expect(page.active).toBe('screen/search')
  })
})
