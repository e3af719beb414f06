// How a screen, a panel or a dialog takes its place in the one input stack (lib/inputStack): its layer is
// open while `open()` says so (from the start when no `open` is given) and until the component goes, and
// the document's two key listeners are there while any layer is. The words of a scan refused on the layer
// are `refusal`, shown for a while by whatever draws the layer: the component's own frame finds them with
// useLayerRefusal (components/shell/ScanRefusal does).
//
//   const { refusal } = useInputLayer({ level: 'dialog', escape: close })            // a dialog
//   useInputLayer({ level: 'screen', scans: () => (ready ? add : 'hold'), keys })    // a screen
//   useInputLayer({ level: 'dialog', scans: () => add, open: () => shown.value })     // the receipt
//
// `scans`, `scanMode`, `hold`, `keys` and `escape` are as InputLayer says; `scans` is asked anew at every
// key and watched, so that scans held by the layer go on once it reads them. `onTop()` says whether the
// layer is the one on top.
import { inject, onBeforeUnmount, provide, ref, watch, type InjectionKey, type Ref } from 'vue'
import { useI18n } from 'vue-i18n'
import {
  createInputStack,
  LAYERS,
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

// A field's text and selection as they were, put back with the input event its owner listens to.
export function holdField(target: EventTarget | null): ScanHold {
  if (!(target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement)) return () => true
  const field = target
  const { value, selectionStart, selectionEnd } = field
  return () => {
    if (!field.isConnected) return true
    field.value = value
    field.setSelectionRange(selectionStart, selectionEnd)
    field.dispatchEvent(new Event('input', { bubbles: true }))
    return true
  }
}

export const inputStack: InputStack = createInputStack({
  now: () => performance.now(),
  timers: browserTimers,
  editable: isEditable,
  holdTarget: holdField,
})

const onCapture = (event: KeyboardEvent) => inputStack.capture(event)
const onBubble = (event: KeyboardEvent) => inputStack.bubble(event)
let listening = false

function listen(): void {
  const wanted = inputStack.levels().length > 0
  if (wanted === listening) return
  listening = wanted
  if (wanted) {
    document.addEventListener('keydown', onCapture, true)
    document.addEventListener('keydown', onBubble)
  } else {
    document.removeEventListener('keydown', onCapture, true)
    document.removeEventListener('keydown', onBubble)
  }
}

// The levels of the open layers, for the check that each is the level it is drawn at.
export function openLevels(): number[] {
  return inputStack.levels()
}

// The refusal of the nearest layer up the component tree, for the frame that draws it (ScanRefusal).
const LAYER_REFUSAL: InjectionKey<Ref<string>> = Symbol('layer refusal')

export function useLayerRefusal(): Ref<string> {
  return inject(LAYER_REFUSAL, ref(''))
}

const kindOf = (answer: ScanAnswer) => (answer === null || typeof answer === 'string' ? answer : typeof answer === 'function' ? 'read' : answer.refuse)

export function useInputLayer(options: InputLayerOptions) {
  const { t } = useI18n()
  const refusal = ref('')
  provide(LAYER_REFUSAL, refusal)
  const words = createTimedMessage<string>(browserTimers, SCANNER_FEEDBACK_MS, (text) => {
    refusal.value = text ?? ''
  })
  const layer: InputLayer = {
    ...options,
    level: LAYERS[options.level],
    refused: (key) => words.set(t(key)),
  }
  let remove: (() => void) | null = null

  function close(): void {
    remove?.()
    remove = null
    words.clear()
    listen()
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
