// How a screen, a panel or a dialog takes its place in the one input stack (lib/inputStack): its layer is
// open while `open()` says so (from the start when no `open` is given) and until the component goes. The
// document's key listeners come with the first layer and stay for the page's life: with no layer open (the
// back office between its dialogs) a held key's repeats are still dropped and a number field still reads
// its digits by their places. The words of a scan refused on the layer
// are `refusal` (in the language shown now, a switch rewriting them), shown for a while by whatever draws the layer: the component's own frame finds them with
// useLayerRefusal (components/shell/ScanRefusal does).
//
//   const { refusal } = useInputLayer({ level: 'dialog', escape: close })            // a dialog
//   useInputLayer({ level: 'screen', scans: () => (ready ? add : 'wait'), keys })    // a screen
//   useInputLayer({ level: 'dialog', scans: () => add, open: () => shown.value })     // a dialog that reads
//
// `scans`, `scanMode`, `hold`, `keys` and `escape` are as InputLayer says; `scans` is asked anew at every
// key and watched, so that scans waiting on the layer go on once it reads them. `onTop()` says whether the
// layer is the one on top.
import { computed, inject, onBeforeUnmount, provide, ref, watch, type InjectionKey, type Ref } from 'vue'
import { useI18n } from 'vue-i18n'
import {
  createInputStack,
  LAYERS,
  type FieldQuiet,
  type InputLayer,
  type InputStack,
  type LayerName,
  type ScanAnswer,
  type ScanHold,
} from '../lib/inputStack'
import { browserTimers, createTimedMessage, SCANNER_FEEDBACK_MS } from '../lib/posKeyboard'

export interface InputLayerOptions extends Omit<InputLayer, 'level' | 'refused'> {
  level: LayerName
  open?: () => boolean
}

export function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false
  return (
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement ||
    target.isContentEditable
  )
}

const TEXT_INPUTS = new Set(['text', 'search', 'tel', 'url', 'email', 'password', 'number'])
const PRESSED_INPUTS = new Set(['button', 'submit', 'reset', 'image', 'checkbox', 'radio'])

// A field a person edits text in (not read-only).
export function isTextField(target: EventTarget | null): boolean {
  if (target instanceof HTMLTextAreaElement) return !target.readOnly
  return target instanceof HTMLInputElement && TEXT_INPUTS.has(target.type) && !target.readOnly
}

// An element that acts on Space or Enter as on a click.
export function isPressable(target: EventTarget | null): boolean {
  if (target instanceof HTMLButtonElement || target instanceof HTMLAnchorElement) return true
  if (target instanceof HTMLInputElement) return PRESSED_INPUTS.has(target.type)
  return target instanceof HTMLElement && (target.tagName === 'SUMMARY' || target.getAttribute('role') === 'button')
}

const NUMBER_FIELD = 'input[inputmode="decimal"], input[inputmode="numeric"]'
// The back office's fields that take a barcode: a product's barcode, a document line's product picker.
const BARCODE_FIELD = 'input[data-enter="barcode"], input[data-enter="picker"]'

type TextInput = HTMLInputElement | HTMLTextAreaElement

// The field's text, caret and selection, or the list's choice, as they are now, to put back.
function fieldState(target: EventTarget | null): (() => void) | null {
  if (target instanceof HTMLSelectElement) {
    const list = target
    const index = list.selectedIndex
    return () => {
      list.selectedIndex = index
    }
  }
  if (!(target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement)) return null
  const field: TextInput = target
  const { value, selectionStart, selectionEnd } = field
  return () => {
    field.value = value
    if (selectionStart !== null) field.setSelectionRange(selectionStart, selectionEnd)
  }
}

// A field's text and selection as they were, put back with the input event its owner listens to.
export function holdField(target: EventTarget | null): ScanHold {
  const restore = fieldState(target)
  if (restore === null || target instanceof HTMLSelectElement) return () => true
  const field = target as TextInput
  return () => {
    if (!field.isConnected) return true
    restore()
    field.dispatchEvent(new Event('input', { bubbles: true }))
    return true
  }
}

// A field's text, caret and selection, or a list's choice, put back as they were with no event: the
// field's own events were kept back meanwhile and are dropped; a burst that was typing sends them on.
// A burst that went on after the page's pause had sent its events on (a busy page) tells the field of its
// text put back.
function holdQuietly(target: EventTarget | null, quiet: FieldQuiet): ScanHold {
  const restore = fieldState(target)
  let sent = false
  const hold: ScanHold = () => {
    if (restore !== null && (target as Node).isConnected) {
      restore()
      if (sent) resend([target as EventTarget])
    }
    quiet.drop()
    return true
  }
  hold.typing = () => {
    sent = true
    quiet.release()
  }
  return hold
}

function resend(targets: EventTarget[]): void {
  for (const target of targets) {
    if (!(target instanceof Node) || !target.isConnected) continue
    target.dispatchEvent(new Event('input', { bubbles: true }))
    if (target instanceof HTMLSelectElement) target.dispatchEvent(new Event('change', { bubbles: true }))
  }
}

// A barcode field: a scan's keys typed there by the active layout are replaced by the code they name,
// with the input event its owner listens to, before the scan's Enter reaches it.
function barcodeField(target: EventTarget | null): ScanHold | null {
  if (!(target instanceof HTMLInputElement) || !target.matches(BARCODE_FIELD)) return null
  const field = target
  const { value, selectionStart, selectionEnd } = field
  const hold: ScanHold = (burst) => {
    if (!field.isConnected || burst.code === burst.typed) return false
    const start = selectionStart ?? value.length
    field.value = value.slice(0, start) + burst.code + value.slice(selectionEnd ?? start)
    field.setSelectionRange(start + burst.code.length, start + burst.code.length)
    field.dispatchEvent(new Event('input', { bubbles: true }))
    return false
  }
  hold.passEnter = true
  return hold
}

function typeInto(target: EventTarget | null, text: string, quietly: boolean): void {
  if (!(target instanceof HTMLInputElement)) return
  const start = target.selectionStart ?? target.value.length
  target.setRangeText(text, start, target.selectionEnd ?? start, 'end')
  if (!quietly) target.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: text }))
}

export const inputStack: InputStack = createInputStack({
  now: () => performance.now(),
  timers: browserTimers,
  editable: isEditable,
  textField: isTextField,
  pressable: isPressable,
  holdTarget: holdQuietly,
  resend,
  barcodeField,
  numberField: (target) => target instanceof HTMLInputElement && target.matches(NUMBER_FIELD),
  typeInto,
})

const onCapture = (event: KeyboardEvent) => inputStack.capture(event)
const onBubble = (event: KeyboardEvent) => inputStack.bubble(event)
const onFieldEvent = (event: Event) => inputStack.fieldEvent(event)
let listening = false

// The document's listeners, from the first layer on: a key's press in both phases, and the fields' input
// and change events ahead of their owners. They stay when the last layer closes, since a question's
// closing Enter is often held: its repeats would otherwise reach the button the focus goes back to and
// open the question again.
function listen(): void {
  if (listening) return
  listening = true
  document.addEventListener('keydown', onCapture, true)
  document.addEventListener('keydown', onBubble)
  document.addEventListener('input', onFieldEvent, true)
  document.addEventListener('change', onFieldEvent, true)
}

// The levels of the open layers, for the check that each is the level it is drawn at.
export function openLevels(): number[] {
  return inputStack.levels()
}

// The refusal of the nearest layer up the component tree, for the frame that draws it (ScanRefusal).
const LAYER_REFUSAL: InjectionKey<Readonly<Ref<string>>> = Symbol('layer refusal')

export function useLayerRefusal(): Readonly<Ref<string>> {
  return inject(LAYER_REFUSAL, ref(''))
}

const kindOf = (answer: ScanAnswer) => (answer === null || typeof answer === 'string' ? answer : typeof answer === 'function' ? 'read' : answer.refuse)

export function useInputLayer(options: InputLayerOptions) {
  const { t } = useI18n()
  // The catalog key of the words shown, read in the language of the moment.
  const refusalKey = ref('')
  const refusal = computed(() => (refusalKey.value === '' ? '' : t(refusalKey.value)))
  provide(LAYER_REFUSAL, refusal)
  const words = createTimedMessage<string>(browserTimers, SCANNER_FEEDBACK_MS, (key) => {
    refusalKey.value = key ?? ''
  })
  const layer: InputLayer = {
    ...options,
    level: LAYERS[options.level],
    refused: (key) => words.set(key),
  }
  let remove: (() => void) | null = null

  function close(): void {
    remove?.()
    remove = null
    words.clear()
  }

  watch(
    options.open ?? (() => true),
    (now) => {
      if (now) {
        remove?.()
        remove = inputStack.push(layer)
        listen()
      } else close()
    },
    { immediate: true },
  )
  if (options.scans) {
    const scans = options.scans
    watch(
      () => kindOf(scans()),
      () => inputStack.changed(),
    )
  }
  onBeforeUnmount(() => {
    close()
    words.dispose()
  })

  // Whether the layer is the one on top now.
  const onTop = () => inputStack.top() === layer
  return { refusal, onTop }
}
