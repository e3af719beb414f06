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
//                                       //   'hold'           keep it until the layer answers otherwise
//                                       //   { refuse: key }  say so in these words, add it nowhere
//                                       //   null             read no scans: keys go where they are typed
//                                       // absent: refused in `DEFAULT_REFUSAL` when a layer under it
//                                       // reads or holds scans (a dialog over the sales screen), else null
//     scanMode?: (event) => ScanMode | null   // for a reading layer: 'take' / 'watch' / 'guard' / not now
//     hold?: (target) => ScanHold       // what a scan's keys changed, to put back (default: the field)
//     keys?: (event) => void            // every key on top that the reader did not take, after its target
//     escape?: () => void               // Escape on top, unless something already used it
//     refused?: (wordsKey) => void      // told the words of a refused scan, to show them on the layer
//   }
//   stack.push(layer) -> remove()       // opened (again: back on top of its level); remove() closes it
//   stack.changed()                     // a layer's answer may have changed: held scans go where they can
//   stack.top(), stack.levels()         // the layer on top; the levels open, in the order opened
//
// The layer on top is the one of the highest level, and among those of one level the one opened last.
import { createScannerReader, type ReaderKey, type ScanMode } from './posScanner'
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

export type ScanAnswer = ((code: string) => void) | 'hold' | { refuse: string } | null

// Puts back what the keys of a scan changed; false when the place no longer holds the code (the search
// field adds a whole barcode as it is typed, or its text changed since), and the scan is then not read.
export type ScanHold = (code: string) => boolean

export const nothingToPutBack: ScanHold = () => true

// What the stack needs of a key event; a DOM KeyboardEvent is one.
export interface KeyEventLike extends Omit<ReaderKey, 'timeStamp'> {
  code?: string
  shiftKey: boolean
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
  // The document's listeners: the capture phase (the reader) and the bubble phase (the layer's keys).
  capture(event: KeyEventLike): void
  bubble(event: KeyEventLike): void
  dispose(): void
}

export interface InputStackOptions {
  now: () => number
  timers: Timers
  // Whether the key's target types text (an input, a text area, a selection list, content-editable).
  editable: (target: EventTarget | null) => boolean
  // The hold of a layer that names none: a field's text as it was.
  holdTarget: (target: EventTarget | null) => ScanHold
}

// The web engine names Shift+Tab "Unidentified" under GTK (whose key for it is ISO_Left_Tab), though its
// code still says Tab.
export function keyName(event: { key: string; code?: string }): string {
  return event.key === 'Unidentified' && event.code === 'Tab' ? 'Tab' : event.key
}

export function createInputStack({ now, timers, editable, holdTarget }: InputStackOptions): InputStack {
  const open: InputLayer[] = []
  // Scans that came while the layer on top held them, in order.
  let held: string[] = []
  // The layer on top held scans when it closed and none has opened since (a screen giving way to the
  // next one): scans meanwhile are held too.
  let holdingGap = false

  const reader = createScannerReader<{ hold: ScanHold }>({
    now,
    timers,
    onCommit: (code, context) => {
      if (context.hold(code)) deliver(code)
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
    if (layer === null) return holdingGap ? 'hold' : null
    if (layer.scans) return layer.scans()
    const under = open.some((other) => other !== layer && other.scans && other.scans() !== null)
    return under ? { refuse: DEFAULT_REFUSAL } : null
  }

  function deliver(code: string): void {
    const now = answer()
    if (now === 'hold') held.push(code)
    else if (typeof now === 'function') now(code)
    else if (now !== null) top()?.refused?.(now.refuse)
  }

  // Held scans go to a layer that reads them, in order; one that refuses says so once; one that reads
  // none drops them.
  function changed(): void {
    if (held.length === 0) return
    const now = answer()
    if (now === 'hold') return
    const codes = held
    held = []
    if (typeof now === 'function') for (const code of codes) now(code)
    else if (now !== null) top()?.refused?.(now.refuse)
  }

  function remove(layer: InputLayer): void {
    const at = open.indexOf(layer)
    if (at < 0) return
    const wasTop = top() === layer
    const holding = wasTop && layer.scans?.() === 'hold'
    open.splice(at, 1)
    if (holding && open.length === 0) holdingGap = true
    changed()
  }

  function modeFor(event: KeyEventLike, now: ScanAnswer): ScanMode | null {
    if (now === null) return null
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
      holdingGap = false
      changed()
      return () => remove(layer)
    },
    changed,
    top,
    levels: () => open.map((layer) => layer.level),
    capture(event) {
      if (event.isComposing) return
      const now = answer()
      const mode = modeFor(event, now)
      const key = {
        key: keyName(event),
        ctrlKey: event.ctrlKey,
        metaKey: event.metaKey,
        altKey: event.altKey,
        repeat: event.repeat,
        timeStamp: event.timeStamp > 0 ? event.timeStamp : null,
      }
      const hold = () => ({
        hold: mode === 'take' ? nothingToPutBack : (top()?.hold ?? holdTarget)(event.target),
      })
      if (reader.offer(key, mode, hold)) {
        event.preventDefault()
        event.stopPropagation()
      }
    },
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
      open.length = 0
      held = []
      holdingGap = false
    },
  }
}
