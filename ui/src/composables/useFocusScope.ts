// How a screen, a dialog or the receipt takes its place in the one stack of focus scopes (lib/focusScopes):
// its scope is open from mount until the component goes, and the page's focus listeners are there while
// any scope is. The rules are lib/focusScopes's; this says what an element of the page is for them:
// shown when it is on the page, seen, enabled and not behind `inert`.
//
//   useFocusScope({ root: () => backdrop.value, home: opening, guards: true, level: 1000 })   // a dialog
//   useFocusScope({ root: () => view.value, home: () => firstField(view.value) }) // a screen
import { nextTick, onBeforeUnmount, onMounted } from 'vue'
import { createFocusStack, type FocusStack } from '../lib/focusScopes'

export interface FocusScopeOptions {
  root: () => HTMLElement | null
  home: () => HTMLElement | null
  guards?: boolean
  // The level it is drawn at (LAYERS of lib/inputStack; a screen 0).
  level?: number
}

// On the page and seen: not behind `inert` or `aria-hidden`, laid out, not hidden.
function seen(element: HTMLElement): boolean {
  if (!element.isConnected || element.closest('[inert], [aria-hidden="true"]')) return false
  return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden'
}

const disabled = (element: HTMLElement) => (element as HTMLButtonElement).disabled === true

// An element that can have the focus now: seen and enabled.
export function shown(element: HTMLElement): boolean {
  return !disabled(element) && seen(element)
}

// Seen, but disabled for now.
const held = (element: HTMLElement) => disabled(element) && seen(element)

// What Tab may reach: shown, and in the tab order.
export function reachable(element: HTMLElement): boolean {
  if (element.tabIndex < 0 || (element instanceof HTMLInputElement && element.type === 'hidden')) return false
  return shown(element)
}

const FOCUSABLE = 'a[href], button, input, select, textarea, [tabindex]'
const NOT_TYPED = new Set(['checkbox', 'radio', 'button', 'submit', 'reset', 'image'])

export function focusables(root: ParentNode | null): HTMLElement[] {
  return root ? [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(reachable) : []
}

// A field typed into or chosen from (not a check box, not a read-only field).
export function isField(element: Element): boolean {
  if (element instanceof HTMLInputElement) return !NOT_TYPED.has(element.type) && !element.readOnly
  if (element instanceof HTMLTextAreaElement) return !element.readOnly
  return element instanceof HTMLSelectElement
}

// A screen's first field: the one matching `named` (the sales screen's search field), else its first
// field, else the first row of its list that opens something (`data-opens`), else the first element Tab
// reaches.
export function firstField(root: HTMLElement | null, named?: string): HTMLElement | null {
  const all = focusables(root)
  return (
    (named === undefined ? undefined : all.find((e) => e.matches(named))) ??
    all.find(isField) ??
    all.find((e) => e.dataset.opens !== undefined) ??
    all[0] ??
    null
  )
}

let stack: FocusStack<HTMLElement> | null = null
let listening = 0

function onFocusIn(event: FocusEvent): void {
  if (event.target instanceof HTMLElement && event.target !== document.body) stack?.focused(event.target)
}
function onWindowFocus(event: FocusEvent): void {
  if (event.target === window) stack?.windowFocused()
}

function focusStack(): FocusStack<HTMLElement> {
  stack ??= createFocusStack<HTMLElement>({
    active: () => {
      const element = document.activeElement
      return element instanceof HTMLElement && element !== document.body ? element : null
    },
    shown,
    focus: (element) => {
      element.focus()
      if (element instanceof HTMLInputElement && isField(element)) element.select()
    },
    settle: (run) => void nextTick(() => setTimeout(run, 0)),
    held,
    later: (run, ms) => void setTimeout(run, ms),
  })
  return stack
}

function listen(): void {
  if (listening++ > 0) return
  document.addEventListener('focusin', onFocusIn, true)
  window.addEventListener('focus', onWindowFocus)
}
function unlisten(): void {
  if (--listening > 0) return
  document.removeEventListener('focusin', onFocusIn, true)
  window.removeEventListener('focus', onWindowFocus)
}

// `onTop()` says whether the scope is the one on top.
export function useFocusScope({ root, home, guards = false, level = 0 }: FocusScopeOptions): { onTop: () => boolean } {
  let close: (() => void) | null = null
  const scope = { contains: (element: HTMLElement) => root()?.contains(element) ?? false, home, guards, level }
  onMounted(() => {
    listen()
    close = focusStack().open(scope)
  })
  onBeforeUnmount(() => {
    close?.()
    close = null
    unlisten()
  })
  return { onTop: () => close !== null && stack?.top() === scope }
}
