// The sales screen's one key listener on the window: each key goes first to the scanner reader, then to
// the routing of lib/posKeyboard (function keys, the payment keypad, removing the last line, the Escape
// ladder), whose answer is carried out by the handler the screen gives for it. While a dialog that is not
// the screen's own is open, every key is that dialog's. The screen installs it once it has its settings.
import { onBeforeUnmount } from 'vue'
import { routeKey, scannerAccepts, type EscapeStep, type KeyAction, type KeyInput, type PosKeyState } from '../lib/posKeyboard'
import type { KeypadKey } from '../lib/payments'
import { dialogOpen } from './useEscapeClose'
import type { Scanner } from './useScanner'

type ActionKind = Exclude<KeyAction['kind'], 'escape' | 'none' | 'keypad'>

export interface PosKeyHandlers {
  // What is open on the screen as the key arrives (all but the dialogs of others, which this file asks).
  state: () => Omit<PosKeyState, 'dialogOpen'>
  searchField: () => HTMLElement | null | undefined
  scanner: Scanner
  escape: Record<EscapeStep, () => void>
  actions: Record<ActionKind, () => unknown>
  keypad: (key: KeypadKey) => void
}

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false
  return (
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement ||
    target.isContentEditable
  )
}

export function usePosKeys({ state, searchField, scanner, escape, actions, keypad }: PosKeyHandlers) {
  function onKeyDown(event: KeyboardEvent): void {
    const target = event.target
    const input: KeyInput = {
      key: event.key,
      ctrlKey: event.ctrlKey,
      metaKey: event.metaKey,
      altKey: event.altKey,
      repeat: event.repeat,
      timeStamp: event.timeStamp > 0 ? event.timeStamp : null,
      editable: isEditable(target),
      inSearchField: target instanceof HTMLElement && target === searchField(),
      handled: event.defaultPrevented,
    }
    const now: PosKeyState = { ...state(), dialogOpen: dialogOpen() }
    if (scanner.offer(input, scannerAccepts(now))) {
      event.preventDefault()
      return
    }
    const routed = routeKey(input, now)
    if (routed.preventDefault) event.preventDefault()
    const action = routed.action
    if (action.kind === 'escape') {
      if (action.step) escape[action.step]()
    } else if (action.kind === 'keypad') {
      keypad(action.key)
    } else if (action.kind !== 'none') {
      void actions[action.kind]()
    }
  }

  function listen(): void {
    window.addEventListener('keydown', onKeyDown)
  }

  onBeforeUnmount(() => window.removeEventListener('keydown', onKeyDown))

  return { listen }
}
