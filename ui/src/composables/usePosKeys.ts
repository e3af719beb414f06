// The sales screen's one key listener on the window: each key goes first to the scanner reader, then to
// the routing of lib/posKeyboard (function keys, removing the last line, the Escape ladder), whose answer
// is carried out by the handler the screen gives for it. The screen installs it once it has its settings.
import { onBeforeUnmount } from 'vue'
import { routeKey, scannerAccepts, type EscapeStep, type KeyAction, type KeyInput, type PosKeyState } from '../lib/posKeyboard'
import type { Scanner } from './useScanner'

type ActionKind = Exclude<KeyAction['kind'], 'escape' | 'none'>

export interface PosKeyHandlers {
  // What is open on the screen as the key arrives.
  state: () => PosKeyState
  searchField: () => HTMLElement | null | undefined
  scanner: Scanner
  escape: Record<EscapeStep, () => void>
  actions: Record<ActionKind, () => unknown>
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

export function usePosKeys({ state, searchField, scanner, escape, actions }: PosKeyHandlers) {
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
    }
    const now = state()
    if (scanner.offer(input, scannerAccepts(now))) {
      event.preventDefault()
      return
    }
    const routed = routeKey(input, now)
    if (routed.preventDefault) event.preventDefault()
    const action = routed.action
    if (action.kind === 'escape') {
      if (action.step) escape[action.step]()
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
