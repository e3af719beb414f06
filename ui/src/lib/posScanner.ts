// The barcode scanner reader, which tells a scanner's fast key bursts from typing by their pace alone, and
// when the sales screen lets it read. Its clock and timers are injected; the input stack (lib/inputStack)
// feeds it every key before any field sees it.
import { scanCharacter } from './keyCodes'
import type { KeyInput, PosKeyState, Timers } from './posKeyboard'
import {
  SCAN_PACE_MS,
  SCAN_STALL_MIN_LENGTH,
  SCAN_STALL_MS,
  SCANNER_COMMIT_PAUSE_MS,
  SCANNER_KEY_GAP_MS,
  SCANNER_MIN_CODE,
  SCANNER_MIN_PAUSED_CODE,
} from './scanPace'

// How the reader treats a burst of keys. 'take': nothing that types is focused, so every character is kept
// from the page until the code ends, and a code is the keys within the reader's own gap, ended by Enter or
// the pause (a person's keys then go nowhere else anyway). 'watch' and 'guard': the characters go where
// they are typed (a field, a button) and a burst is told a scan only once it ends, and only by its pace:
// every gap within the scan pace and an Enter as quick; the place then gets back what it held. 'watch' is
// the search field's, where a scanner that sends no Enter ends its code with the pause after enough keys
// at the scan pace; 'guard' is where a number is typed or Enter acts (a quantity, an amount, the keypad, a
// dialog's field or button), where only a scan's Enter ends a scan and a typist always wins.
export type ScanMode = 'take' | 'watch' | 'guard'

// How the reader may read this key on the sales screen, or null when a scan cannot come now. On the
// history tab a scan is for the cart, which it brings back; its keys are watched, so the rows there keep
// Space and Enter from a hand. While a sale is being stored every key is taken: nothing may change the cart
// or an amount then, and a scan waits for the sale's outcome. The receipt, the dialogs and the panels over
// the screen are layers of their own and answer scans themselves.
export function scannerMode(state: PosKeyState, key: KeyInput): ScanMode | null {
  if (!state.productsTab) return key.editable ? null : 'guard'
  if (state.submitting) return 'take'
  if ((state.paymentMode || state.keypadOpen) && (key.paymentTarget === 'amount' || !key.editable)) return 'guard'
  if (key.quantityField) return 'guard'
  if (key.scanField) return 'watch'
  if (key.editable) return null
  return 'take'
}

const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock'])

// What the reader needs of a key event.
export interface ReaderKey {
  key: string
  // The key's place on the keyboard, which a scan is read by; absent on an event made by a script.
  code?: string
  shiftKey: boolean
  ctrlKey: boolean
  metaKey: boolean
  altKey: boolean
  repeat: boolean
  // The event's time stamp in ms, null when it has none.
  timeStamp: number | null
  // The target acts on Space and Enter (a button, a link, a check box): those are a hand's unless they lie
  // inside or end a burst read as a scan.
  pressable?: boolean
}

// A burst read as a scan: the code its keys' places name (as a scanner types it on a US layout), and the
// text the same keys typed under the active layout, which is what a field they went into holds of them.
export interface ScanBurst {
  code: string
  typed: string
}

// What the reader is told of the burst begun with a context, besides a scan: that it is typing, at the
// first moment that is sure (what it held back may go on), and that it ended as typing.
export interface BurstWatch {
  typing?: () => void
  ended?: () => void
}

export interface ScannerReader<C extends BurstWatch> {
  // Answers whether the reader took the key (its default is then to be prevented and nobody else is to
  // see it). `context` is taken at the first key of a burst and handed back with its code.
  offer(key: ReaderKey, mode: ScanMode | null, context: () => C): boolean
  // Whether a burst is open that may still be a scan.
  inDoubt(): boolean
  // Drops the buffer and the pending commit.
  dispose(): void
}

export interface ScannerOptions<C> {
  now: () => number
  timers: Timers
  // A scan; answers false when its Enter is to go on to the target (a field that reads the code itself).
  onCommit: (burst: ScanBurst, context: C) => boolean | void
}

interface Burst<C> {
  mode: ScanMode
  context: C
  // The code's characters by their places, and what the layout typed of them.
  code: string
  typed: string
  // Where the code begins after the last gap past the pace, for the reader of keys with nothing focused.
  tail: number
  fastGaps: number
  slowGaps: number
  // Known to be typing: it can no longer be a scan.
  typing: boolean
  // Begun at a key typed at a hand's pace, the one that ended that typing: its first gap past the pace is
  // where a scan begins, never a stalled scanner's, so a person's last digit joins no scan that follows it.
  handHead: boolean
}

export function createScannerReader<C extends BurstWatch>({ now, timers, onCommit }: ScannerOptions<C>): ScannerReader<C> {
  let burst: Burst<C> | null = null
  // The burst the pause ended by the clock while it was no scan yet. A busy page can run the pause's
  // timer before it gets to keys that came, by their time stamps, well within it: such a key takes the
  // burst up again, so that a stalled page splits no scan.
  let resumable: Burst<C> | null = null
  let lastKeyTime = 0
  let timer: unknown = null

  function stopTimer(): void {
    if (timer !== null) timers.clearTimeout(timer)
    timer = null
  }

  // With nothing focused the reader keeps the gaps of the keys it takes (a person's keys then go nowhere
  // else anyway); in a field, the scan pace.
  const paceOf = (mode: ScanMode) => (mode === 'take' ? SCANNER_KEY_GAP_MS : SCAN_PACE_MS)
  // How many keys the pause needs to end a code; none ends one where only a scan's Enter does.
  const pausedCodeLength = (mode: ScanMode) => (mode === 'take' ? SCANNER_MIN_CODE : mode === 'watch' ? SCANNER_MIN_PAUSED_CODE : Infinity)

  function becomeTyping(open: Burst<C>): void {
    if (open.typing) return
    open.typing = true
    open.context.typing?.()
  }

  // The burst ends without a scan; ended by the pause, a key may still take it up again.
  function end(byPause = false): void {
    stopTimer()
    const open = burst
    burst = null
    resumable = null
    if (open === null) return
    const typing = open.typing
    becomeTyping(open)
    open.context.ended?.()
    if (byPause) {
      open.typing = typing
      resumable = open
    }
  }

  // A key that comes, by its time stamp, within the stall limit of the burst the pause ended.
  function resume(at: number, mode: ScanMode): void {
    if (burst === null && resumable !== null && resumable.mode === mode && at - lastKeyTime < SCAN_STALL_MS) burst = resumable
    resumable = null
  }

  function commit(open: Burst<C>, code: string): boolean {
    stopTimer()
    burst = null
    const answer = onCommit({ code, typed: open.typed }, open.context)
    return answer !== false
  }

  // The code a burst names now, or null when it names none: all its gaps within the pace, or with at least
  // eight characters one of them slower (under the stall limit), or with nothing focused the keys after its
  // last slow gap.
  function codeOf(open: Burst<C>, slowGaps: number, byEnter: boolean): string | null {
    const whole = open.code.trim()
    if (slowGaps === 0) return whole.length >= (byEnter ? SCANNER_MIN_CODE : pausedCodeLength(open.mode)) ? whole : null
    if (byEnter && slowGaps === 1 && whole.length >= SCAN_STALL_MIN_LENGTH) return whole
    if (open.mode !== 'take') return null
    const tail = open.code.slice(open.tail).trim()
    return tail.length >= SCANNER_MIN_CODE ? tail : null
  }

  // The pause has passed by the clock; keys a busy page has not yet handled may still lie before it by
  // their time stamps, so they are let in first.
  function paused(): void {
    timer = timers.setTimeout(pausedNow, 0)
  }

  function pausedNow(): void {
    timer = null
    const open = burst
    if (open === null) return
    const code = open.typing && open.mode !== 'take' ? null : codeOf(open, open.slowGaps, false)
    if (code === null) end(true)
    else commit(open, code)
  }

  function enter(at: number): boolean {
    const open = burst
    if (open === null) return false
    if (open.mode === 'take') {
      // With nothing focused any Enter ends the code, as the reader of the keys it takes has it: its code
      // is the whole burst or its keys after its last slow gap, and a code of blanks only is taken for none.
      const whole = open.slowGaps === 1 && open.code.trim().length >= SCAN_STALL_MIN_LENGTH
      const keys = whole ? open.code : open.code.slice(open.tail)
      if (keys.length < SCANNER_MIN_CODE) {
        end()
        return false
      }
      if (keys.trim() === '') {
        end()
        return true
      }
      return commit(open, keys.trim())
    }
    const gap = at - lastKeyTime
    const slowGaps = open.slowGaps + (gap > SCAN_PACE_MS ? 1 : 0)
    const code = gap >= SCAN_STALL_MS || open.typing ? null : codeOf(open, slowGaps, true)
    if (code === null) {
      end()
      return false
    }
    return commit(open, code)
  }

  return {
    offer(key, mode, context) {
      if (mode === null) return false
      const at = key.timeStamp ?? now()
      resume(at, mode)
      if (key.key === 'Enter') return enter(at)
      // A keypad digit is the code's by its place, with Num Lock off too (when it names a move, End or Home).
      const typesOne = [...key.key].length === 1
      const placed = typesOne || /^Numpad[0-9]$/.test(key.code ?? '')
      const character = key.ctrlKey || key.metaKey || key.altKey || !placed ? null : scanCharacter(key)
      if (character === null) {
        // In a field, a key between the code and an Enter (F10, Tab, an arrow, Backspace) is a person's; a
        // scanner sends Shift for capitals and nothing else. With nothing focused such keys go past the code.
        if (!MODIFIERS.has(key.key) && burst?.mode !== 'take') end()
        return false
      }
      // A held key repeats; a scanner never does.
      if (key.repeat) {
        end()
        return false
      }
      // A burst that goes from a field to nothing focused starts again; one being taken stays taken while
      // it lasts, though the screen changes under it (a sale stored, its receipt shown). A gap of the stall
      // limit or longer starts a new burst at this key.
      let open = burst
      let handHead = false
      if (open !== null) {
        const gap = at - lastKeyTime
        const modeChanged = mode !== open.mode && open.mode !== 'take'
        // Typing at a hand's pace (more slow gaps than quick ones) ends at a slow gap too, so a scan that
        // follows it is read alone; a scanner stalled twice stays typing to its end, whole.
        const handsPace = open.typing && open.fastGaps < open.slowGaps
        const headOnly = open.handHead && open.fastGaps === 0 && open.slowGaps === 0
        if (gap >= SCAN_STALL_MS || modeChanged || ((handsPace || headOnly) && gap > paceOf(open.mode))) {
          end()
          open = null
          handHead = handsPace && gap < SCAN_STALL_MS && !modeChanged
        } else if (gap > paceOf(open.mode)) {
          open.slowGaps++
          open.tail = open.code.length
          if (open.slowGaps > 1 && open.mode !== 'take') becomeTyping(open)
        } else open.fastGaps++
      }
      // Space or Enter on a button begins no burst: it is a person's press.
      if (open === null && key.pressable && key.key === ' ') return false
      if (open === null) {
        open = { mode, context: context(), code: '', typed: '', tail: 0, fastGaps: 0, slowGaps: 0, typing: false, handHead }
        burst = open
      }
      lastKeyTime = at
      open.code += character
      if (typesOne) open.typed += key.key
      stopTimer()
      timer = timers.setTimeout(paused, SCANNER_COMMIT_PAUSE_MS)
      // Space inside a burst that may be a scan presses no button.
      return open.mode === 'take' || (key.key === ' ' && key.pressable === true && !open.typing)
    },
    inDoubt: () => burst !== null && !burst.typing,
    dispose() {
      stopTimer()
      burst = null
      resumable = null
    },
  }
}
