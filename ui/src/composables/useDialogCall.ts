// A dialog's one call to the back end: busy while it runs, and the refusal's text kept for the dialog to
// show, emptied when the next try starts.
import { ref } from 'vue'
import { errorText } from '../api/invoke'

export function useDialogCall() {
  const busy = ref(false)
  const error = ref('')

  async function run(call: () => Promise<void>): Promise<void> {
    busy.value = true
    error.value = ''
    try {
      await call()
    } catch (failure) {
      error.value = errorText(failure)
    } finally {
      busy.value = false
    }
  }

  return { busy, error, run }
}
