// A dialog's one call to the back end: busy while it runs, and the refusal's text kept for the dialog to
// show, emptied when the next try starts.
import { ref } from 'vue'
import { errorDetail, errorText } from '../api/invoke'

export function useDialogCall() {
  const busy = ref(false)
  const error = ref('')
  // The back end's sentence naming what it refused, shown under the text.
  const detail = ref('')

  async function run(call: () => Promise<void>): Promise<void> {
    busy.value = true
    error.value = ''
    detail.value = ''
    try {
      await call()
    } catch (failure) {
      error.value = errorText(failure)
      detail.value = errorDetail(failure)
    } finally {
      busy.value = false
    }
  }

  return { busy, error, detail, run }
}
