// A form that holds something typed is not thrown away by Escape, its close icon or its backdrop: they
// ask first (keep editing / discard). An untouched form closes at once. Escape while the question is up
// keeps editing; Escape while the form saves does nothing. The form's cancel button asks the same way.
import { ref } from 'vue'
import { useEscapeClose } from '../../composables/useEscapeClose'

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

  // Escape reaches the form through the one stack of open dialogs (wherever the focus is; an Escape a
  // picker used to close its list is left alone): on the question it keeps editing, else it asks to close.
  useEscapeClose(
    () => true,
    () => (asking.value ? keepEditing() : requestClose()),
    'dialog',
  )

  return { asking, requestClose, keepEditing, discard }
}
