// Escape closes a dialog that has no key handling of its own, as its close button does. The open dialogs
// form a stack and one listener on the window hands the key to the one on top only (the highest `layer`,
// its z-index, then the last opened), so a dialog over another (a return over the sale detail, the demo
// offer over the shift dialog) closes alone, and the key works wherever the focus is. An
// Escape that something else already used (a picker closing its list) is left alone. A screen with keys
// of its own (the sales screen) leaves them to the dialogs while `dialogOpen()` says one is open.
import { onBeforeUnmount, watch } from 'vue'
import { createEscapeStack } from '../lib/escapeStack'
import { LAYERS, type LayerName } from '../lib/layers'

const stack = createEscapeStack()

function onKey(event: KeyboardEvent): void {
  if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return
  if (stack.closeTop()) event.preventDefault()
}

function changed(): void {
  if (stack.size() > 0) window.addEventListener('keydown', onKey)
  else window.removeEventListener('keydown', onKey)
}

export function dialogOpen(): boolean {
  return stack.size() > 0
}

// The layers the open dialogs hold in the stack, for the check that each is the layer it is drawn at.
export function openLayers(): number[] {
  return stack.layers()
}

// `layer` is the dialog's layer, the one it is drawn at.
export function useEscapeClose(open: () => boolean, close: () => void, layer: LayerName): void {
  const entry = { close, layer: LAYERS[layer] }
  watch(
    open,
    (now) => {
      if (now) stack.push(entry)
      else stack.remove(entry)
      changed()
    },
    { immediate: true },
  )
  onBeforeUnmount(() => {
    stack.remove(entry)
    changed()
  })
}
