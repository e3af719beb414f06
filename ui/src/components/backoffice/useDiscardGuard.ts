// A form that holds something typed is not thrown away by Escape, its close icon or its backdrop: they
// ask first (keep editing / discard). An untouched form closes at once; while the form saves nothing
// closes it. The form's cancel button asks the same way. Escape while the question is up is the
// question's own (it keeps editing).
import { ref } from 'vue'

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

  return { asking, requestClose, keepEditing, discard }
}
