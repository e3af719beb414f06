// The one way in for the keyboard and the scanner: a stack of layers (a screen at the bottom, then its
// panels, then the dialogs), the scanner reader fed with every key before any field sees it, and the
// hand-over of each key and each scan to the layer on top. No Vue here: a screen, a panel or a dialog
// registers its layer through composables/useInputLayer; the document's two listeners call `capture` and
// `bubble` below.
//
// API (kept small and stable; every caller goes through useInputLayer):
//
//   interface InputLayer {
//     level: number                     // LAYERS[...] below; the z-index it is drawn at, the screen 0
//     scans?: () => ScanAnswer          // how a scan on top of this layer is answered, asked at each key:
//                                       //   (code) => void   read it (the reader's mode from scanMode)
//                                       //   'wait'           keep it until the layer answers otherwise
//                                       //   { refuse: key }  say so in these words, add it nowhere
//                                       //   null             read no scans: keys go where they are typed
//                                       // absent: refused in `DEFAULT_REFUSAL` when a layer under it
//                                       // reads or holds scans (a dialog over the sales screen), else null
//     scanMode?: (event) => ScanMode | null   // for a reading layer: 'take' / 'watch' / 'guard' / not now
//     hold?: (target) => ScanHold       // what a scan's keys changed, to put back (default: the field,
//                                       //   quietly: its input events kept back while the burst may
//                                       //   still be a scan, and sent on once it is typing)
//     keys?: (event) => void            // every key on top that the reader did not take, after its target
//     escape?: () => void               // Escape on top, unless something already used it
//     refused?: (wordsKey) => void      // told the words of a refused scan, to show them on the layer
//   }
//   stack.push(layer) -> remove()       // opened (again: back on top of its level); remove() closes it
//   stack.changed()                     // a layer's answer may have changed: waiting scans go where they can
//   stack.capture/bubble(event)         // the document's keydown listeners
//   stack.fieldEvent(event)             // the document's capture listener of input and change events
//   stack.top(), stack.levels()         // the layer on top; the levels open, in the order opened
//
// The layer on top is the one of the highest level, and among those of one level the one opened last.
//
// A held key acts once: its repeats (auto-repeat's keydowns, marked `repeat`) do nothing anywhere until it is released, but for the editing keys and characters of a text
// field, which a person holds to delete, move or type on. So a held Enter presses once, and a held
// Escape closes one layer.
import { createScannerReader, type BurstWatch, type ReaderKey, type ScanBurst, type ScanMode } from './posScanner'
import { numberCharacter } from './keyCodes'
import type { Timers } from './posKeyboard'

// The stacking levels of what is drawn over a screen, by name: each number is both the z-index a layer is
// drawn at and its place in the stack, so a dialog names its level here and nowhere writes the number.
export const LAYERS = {
  // A screen: the login screen, the sales screen.
  screen: 0,
  // A dialog over a screen: the back office's dialogs and forms, the sales screen's dialogs and panels,
  // the shift dialogs, a stored sale's detail, the question before a sale is cancelled.
  dialog: 1000,
  // A picker's open list, over the dialog that holds it.
  list: 1010,
  // A dialog over a dialog: the discard question over its form, a return over the sale's detail.
  overDialog: 1100,
  // The age check, over the sales screen's dialogs.
  ageCheck: 1200,
  // The shift question before the window closes, over whatever the screen shows.
  shiftGuard: 2000,
  // The demo data offer, over the shift dialog opened before it.
  demoOffer: 2500,
} as const

export type LayerName = keyof typeof LAYERS

// The words of a scan refused by a dialog or a panel over a screen that reads scans.
export const DEFAULT_REFUSAL = 'pos.scanner.close_dialog'

export type ScanAnswer = ((code: string) => void) | 'wait' | { refuse: string } | null

// Puts back what the keys of a scan changed; false when the place no longer holds what they typed (the
// search field adds a whole barcode as it is typed, or its text changed since), and the scan is then not
// read. It may also watch the burst begun with it (BurstWatch); with `passEnter` the scan's Enter goes on
// to the target, which reads the code itself (a barcode field).
export type ScanHold = ((burst: ScanBurst) => boolean) & BurstWatch & { passEnter?: boolean }

export const nothingToPutBack: ScanHold = () => true

// What the stack needs of a key event; a DOM KeyboardEvent is one.
export interface KeyEventLike extends Omit<ReaderKey, 'timeStamp' | 'pressable'> {
  timeStamp: number
  target: EventTarget | null
  defaultPrevented: boolean
  isComposing?: boolean
  preventDefault(): void
  stopPropagation(): void
}

export interface InputLayer {
  level: number
  scans?: () => ScanAnswer
  scanMode?: (event: KeyEventLike) => ScanMode | null
  hold?: (target: EventTarget | null) => ScanHold
  keys?: (event: KeyEventLike) => void
  escape?: () => void
  refused?: (wordsKey: string) => void
}

export interface InputStack {
  push(layer: InputLayer): () => void
  changed(): void
  top(): InputLayer | null
  levels(): number[]
  // The document's listeners: the capture phase (the reader) and the bubble phase (the layer's keys), and
  // the input and change events of the fields (capture phase).
  capture(event: KeyEventLike): void
  bubble(event: KeyEventLike): void
  fieldEvent(event: FieldEventLike): void
  // Whether a burst of keys that may still be a scan is under way.
  scanInDoubt(): boolean
  dispose(): void
}

// What the stack needs of a field's input or change event.
export interface FieldEventLike {
  target: EventTarget | null
  isTrusted: boolean
  stopImmediatePropagation(): void
}

export interface InputStackOptions {
  now: () => number
  timers: Timers
  // Whether the key's target types text (an input, a text area, a selection list, content-editable).
  editable: (target: EventTarget | null) => boolean
  // Whether the key's target is a field a person edits text in, whose held keys edit on.
  textField: (target: EventTarget | null) => boolean
  // Whether the key's target acts on Space and Enter (a button, a link, a check box).
  pressable: (target: EventTarget | null) => boolean
  // The hold of a layer that names none: a field's text, caret and selection, or a list's choice, as they
  // were, put back with no event; `quiet` is told the field events it holds back meanwhile.
  holdTarget: (target: EventTarget | null, quiet: FieldQuiet) => ScanHold
  // A field that takes a barcode where no layer reads scans (a product's barcode, a document line's
  // product): a scan's keys typed there by the active layout become the code by their places, and its
  // Enter is the field's own. Answers the hold that writes the code in, or null for any other target.
  barcodeField: (target: EventTarget | null) => ScanHold | null
  // A field that takes only a number (a PIN, a quantity, an amount, a price): its digit keys give digits
  // by their places whatever the layout.
  numberField: (target: EventTarget | null) => boolean
  // Types `text` at the field's caret as a key would; `quietly` sends no input event (it is kept back).
  typeInto: (target: EventTarget | null, text: string, quietly: boolean) => void
  // Sends the kept-back field events on: an input event to each target (and a change event to a list).
  resend: (targets: EventTarget[]) => void
}

// The field events kept back while a burst over a layer that refuses scans may still be a scan: none of
// them reaches the form if it is one, and they go on, once each, when it turns out typing.
export interface FieldQuiet {
  keep(event: FieldEventLike): void
  release(): void
  drop(): void
}

// Keys a person holds down in a text field to edit on.
const EDITING_KEYS = new Set(['Backspace', 'Delete', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End'])

// The web engine names Shift+Tab "Unidentified" under GTK (whose key for it is ISO_Left_Tab), though its
// code still says Tab.
export function keyName(event: { key: string; code?: string }): string {
  return event.key === 'Unidentified' && event.code === 'Tab' ? 'Tab' : event.key
}

export function createInputStack(options: InputStackOptions): InputStack {
  const { now, timers, editable, textField, pressable, holdTarget, resend, barcodeField, numberField, typeInto } = options
  const open: InputLayer[] = []
  // The field events kept back for the burst that may still be a scan.
  let quiet: EventTarget[] | null = null
  const fieldQuiet: FieldQuiet = {
    keep(event) {
      if (quiet === null || !event.isTrusted) return
      event.stopImmediatePropagation()
      if (event.target !== null && !quiet.includes(event.target)) quiet.push(event.target)
    },
    release() {
      const targets = quiet
      quiet = null
      if (targets !== null && targets.length > 0) resend(targets)
    },
    drop() {
      quiet = null
    },
  }
  // Scans that came while the layer on top had them wait, in order.
  let waiting: string[] = []
  // The layer on top had scans wait when it closed and none has opened since (a screen giving way to the
  // next one): scans meanwhile wait too.
  let waitingGap = false

  const reader = createScannerReader<ScanHold>({
    now,
    timers,
    onCommit: (burst, hold) => {
      if (hold(burst)) deliver(burst.code)
      return hold.passEnter !== true
    },
  })

  function top(): InputLayer | null {
    let found: InputLayer | null = null
    for (const layer of open) if (!found || layer.level >= found.level) found = layer
    return found
  }

  // How a scan is answered on top now: a layer that says nothing refuses it when one under it reads or
  // holds scans, and reads none otherwise.
  function answer(): ScanAnswer {
    const layer = top()
    if (layer === null) return waitingGap ? 'wait' : null
    if (layer.scans) return layer.scans()
    const under = open.some((other) => other !== layer && other.scans && other.scans() !== null)
    return under ? { refuse: DEFAULT_REFUSAL } : null
  }

  function deliver(code: string): void {
    const now = answer()
    if (now === 'wait') waiting.push(code)
    else if (typeof now === 'function') now(code)
    else if (now !== null) top()?.refused?.(now.refuse)
  }

  // Waiting scans go to a layer that reads them, in order; one that refuses says so once; one that reads
  // none drops them.
  function changed(): void {
    if (waiting.length === 0) return
    const now = answer()
    if (now === 'wait') return
    const codes = waiting
    waiting = []
    if (typeof now === 'function') for (const code of codes) now(code)
    else if (now !== null) top()?.refused?.(now.refuse)
  }

  function remove(layer: InputLayer): void {
    const at = open.indexOf(layer)
    if (at < 0) return
    const wasTop = top() === layer
    const waited = wasTop && layer.scans?.() === 'wait'
    open.splice(at, 1)
    if (waited && open.length === 0) waitingGap = true
    changed()
  }

  function modeFor(event: KeyEventLike, now: ScanAnswer): ScanMode | null {
    if (now === null) return barcodeField(event.target) === null ? null : 'guard'
    const layer = top()
    if (typeof now === 'function' && layer?.scanMode) return layer.scanMode(event)
    // Over a layer that refuses, the keys go where they are typed until their pace tells, and only a
    // scan's Enter ends a scan there.
    if (typeof now === 'object') return 'guard'
    return editable(event.target) ? 'guard' : 'take'
  }

  return {
    push(layer) {
      const at = open.indexOf(layer)
      if (at >= 0) open.splice(at, 1)
      open.push(layer)
      waitingGap = false
      changed()
      return () => remove(layer)
    },
    changed,
    top,
    levels: () => open.map((layer) => layer.level),
    capture(event) {
      if (event.isComposing) return
      const name = keyName(event)
      const repeated = event.repeat
      const editing = textField(event.target) && (EDITING_KEYS.has(name) || [...name].length === 1)
      if (repeated && !editing) {
        event.preventDefault()
        event.stopPropagation()
        return
      }
      const now = answer()
      const mode = modeFor(event, now)
      const key: ReaderKey = {
        key: name,
        code: event.code,
        shiftKey: event.shiftKey,
        ctrlKey: event.ctrlKey,
        metaKey: event.metaKey,
        altKey: event.altKey,
        repeat: repeated,
        timeStamp: event.timeStamp > 0 ? event.timeStamp : null,
        pressable: pressable(event.target),
      }
      const hold = (): ScanHold => {
        if (mode === 'take') return nothingToPutBack
        if (now === null) return barcodeField(event.target) ?? nothingToPutBack
        const own = top()?.hold
        if (own) return own(event.target)
        quiet = []
        return holdTarget(event.target, fieldQuiet)
      }
      if (reader.offer(key, mode, hold)) {
        event.preventDefault()
        event.stopPropagation()
        return
      }
      const digit = event.ctrlKey || event.altKey || event.metaKey || !numberField(event.target) ? null : numberCharacter(event)
      if (digit !== null) {
        event.preventDefault()
        const kept = quiet
        if (kept !== null && event.target !== null && !kept.includes(event.target)) kept.push(event.target)
        typeInto(event.target, digit, kept !== null)
      }
    },
    fieldEvent: (event) => fieldQuiet.keep(event),
    scanInDoubt: () => reader.inDoubt(),
    bubble(event) {
      const layer = top()
      if (layer === null) return
      if (event.key === 'Escape' && layer.escape) {
        if (event.defaultPrevented || event.isComposing) return
        event.preventDefault()
        layer.escape()
        return
      }
      layer.keys?.(event)
    },
    dispose() {
      reader.dispose()
      quiet = null
      open.length = 0
      waiting = []
      waitingGap = false
    },
  }
}
