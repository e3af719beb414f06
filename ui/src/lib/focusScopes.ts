// The one owner of the focus: a stack of focus scopes, a screen at the bottom, then what opens over it
// (a panel, a dialog, the finished sale's receipt). Opening a scope remembers where the focus was; while a
// scope that guards the focus is on top, a focus that lands outside it is brought back in; closing one
// stops that at once, and once the page has settled the focus goes back where it was when the scope
// opened if that is still shown, else to the first field of the scope now on top. The same when the
// window gets the focus back and finds it nowhere. No DOM here: the element type, and what "shown" and
// "focus" mean, come from the caller (composables/useFocusScope).

export interface FocusScope<E> {
  // Whether `element` lies inside the scope.
  contains(element: E): boolean
  // Where the focus goes in the scope when nothing better is known: a dialog's opening focus, a screen's
  // first field; null when it has none (yet).
  home(): E | null
  // A dialog, a panel, the receipt: the focus stays inside it. A screen guards nothing (its navigation
  // beside it may have the focus).
  guards: boolean
  // The level it is drawn at (a screen 0): the scope on top is the one of the highest level, and among
  // those of one level the one opened last, as the input stack has its layers.
  level: number
}

export interface FocusStackOptions<E> {
  // The focused element; null for none (the page body).
  active(): E | null
  // Still on the page and seen.
  shown(element: E): boolean
  focus(element: E): void
  // Runs `run` once the render that follows a close has settled.
  settle(run: () => void): void
  // Still on the page and seen but disabled for now (a button while the work it started runs): when the
  // window gets the focus back before such an element is enabled again, the focus waits for it.
  held?(element: E): boolean
  // Runs `run` after `ms` milliseconds.
  later?(run: () => void, ms: number): void
}

// How often and how long a focus coming back waits for a held element before it goes to the scope's home.
export const HELD_STEP_MS = 50
export const HELD_LIMIT_MS = 10000

export interface FocusStack<E> {
  // Opens a scope on top; the answer closes it.
  open(scope: FocusScope<E>): () => void
  // The focus has landed on `target` (the page's focusin).
  focused(target: E): void
  // The window has the focus back (from another window or a file chooser).
  windowFocused(): void
  top(): FocusScope<E> | null
  size(): number
}

// Where the focus goes once the scopes just closed have gone. `active` is where it is now (null:
// nowhere), `before` the elements that had it when those scopes opened, the last closed first, `top` the
// scope now on top. Null: leave the focus where it is (something shown in the scope on top took it: a
// screen focusing its search field).
export function focusBack<E>(
  active: E | null,
  before: readonly (E | null)[],
  top: FocusScope<E> | null,
  shown: (element: E) => boolean,
): E | null {
  const fits = (element: E | null): element is E =>
    element !== null && shown(element) && (top === null || !top.guards || top.contains(element))
  if (fits(active)) return null
  const back = before.find(fits)
  if (back !== undefined) return back
  return top?.home() ?? null
}

// Where a focus that landed on `target` goes: null where it may stay (inside the scope on top, or no scope
// on top guards it), else back to the element of the top scope that had it last when that is still
// shown, else to the scope's home.
export function reclaimTarget<E>(
  target: E,
  top: FocusScope<E> | null,
  last: E | null,
  shown: (element: E) => boolean,
): E | null {
  if (top === null || !top.guards || top.contains(target)) return null
  return last !== null && shown(last) && top.contains(last) ? last : top.home()
}

interface Open<E> {
  scope: FocusScope<E>
  before: E | null
  last: E | null
}

export function createFocusStack<E>({ active, shown, focus, settle, held, later }: FocusStackOptions<E>): FocusStack<E> {
  const open: Open<E>[] = []
  // Bumped by every focus that lands and every scope opened or closed: a wait for a held element ends
  // once anything else has happened.
  let moment = 0
  // The elements that had the focus when the scopes closed since the last settle opened, the last first.
  let closing: (E | null)[] = []

  function top(): Open<E> | null {
    let found: Open<E> | null = null
    for (const entry of open) if (!found || entry.scope.level >= found.scope.level) found = entry
    return found
  }

  function giveBack(): void {
    const before = closing
    closing = []
    const target = focusBack(active(), before, top()?.scope ?? null, shown)
    if (target !== null) focus(target)
  }

  // The one that had the focus last among those of the scope, shown, else its home. One held for now
  // (the button whose file chooser has just closed, until its command answers) is waited for.
  function restore(entry: Open<E>): void {
    const last = entry.last
    if (last !== null && entry.scope.contains(last) && !shown(last) && held?.(last) && later) {
      const since = moment
      let waited = 0
      const step = (): void => {
        if (moment !== since) return
        waited += HELD_STEP_MS
        if (shown(last)) focus(last)
        else if (held(last) && waited < HELD_LIMIT_MS) later(step, HELD_STEP_MS)
        else {
          const home = entry.scope.home()
          if (home !== null) focus(home)
        }
      }
      later(step, HELD_STEP_MS)
      return
    }
    const target = last !== null && shown(last) && entry.scope.contains(last) ? last : entry.scope.home()
    if (target !== null) focus(target)
  }

  return {
    open(scope) {
      moment++
      const entry: Open<E> = { scope, before: active(), last: null }
      open.push(entry)
      return () => {
        const at = open.indexOf(entry)
        if (at < 0) return
        moment++
        open.splice(at, 1)
        if (closing.length === 0) settle(giveBack)
        closing.unshift(entry.before)
      }
    },
    focused(target) {
      moment++
      // The scopes that hold it remember it (a dialog drawn inside no other holds it alone).
      for (const entry of open) if (entry.scope.contains(target)) entry.last = target
      const entry = top()
      if (entry === null || closing.length > 0) return
      const back = reclaimTarget(target, entry.scope, entry.last, shown)
      if (back !== null && back !== target) focus(back)
    },
    windowFocused() {
      const entry = top()
      if (entry === null || closing.length > 0) return
      const now = active()
      if (now === null || !shown(now) || (entry.scope.guards && !entry.scope.contains(now))) restore(entry)
    },
    top: () => top()?.scope ?? null,
    size: () => open.length,
  }
}
