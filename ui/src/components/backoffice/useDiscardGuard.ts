// A form that holds something typed is not thrown away by Escape, its close icon or its backdrop: they
// ask first (keep editing / discard). An untouched form closes at once. Escape while the question is up
// keeps editing; Escape while the form saves does nothing. The cancel button stays a plain close.
import { onBeforeUnmount, onMounted, ref } from 'vue'

export function useDiscardGuard(options: { dirty: () => boolean; busy: () => boolean; close: () => void }) {
  const asking = ref(false)

  function requestClose(): void {
    if (options.busy()) return
    if (options.dirty()) asking.value = true
    else options.close()
  }

  function keepEditing(): void {
    asking.value = false
  }

  function discard(): void {
    asking.value = false
    options.close()
  }

  // On the window, so the key works wherever the focus is; an Escape already used (a picker closing its
  // list) is left alone.
  function onKey(event: KeyboardEvent): void {
    if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return
    event.preventDefault()
    if (asking.value) keepEditing()
    else requestClose()
  }
  onMounted(() => window.addEventListener('keydown', onKey))
  onBeforeUnmount(() => window.removeEventListener('keydown', onKey))

  return { asking, requestClose, keepEditing, discard }
}
