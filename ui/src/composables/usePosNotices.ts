// The sales screen's two message places: the error banner under the total and the success badge in the
// header. The badge holds a catalog key rather than a text, so it follows a change of language while shown,
// and clears itself after a while unless a finished sale holds it until its receipt is closed.
import { onBeforeUnmount, ref } from 'vue'
import { browserTimers, createTimedMessage } from '../lib/posKeyboard'

const SUCCESS_MS = 3000

export function usePosNotices() {
  const errorMessage = ref('')
  const successKey = ref('')
  const success = createTimedMessage<string>(browserTimers, SUCCESS_MS, (value) => {
    successKey.value = value ?? ''
  })

  function showError(text: string): void {
    errorMessage.value = text
  }

  function clearError(): void {
    errorMessage.value = ''
  }

  onBeforeUnmount(() => success.dispose())

  return { errorMessage, successKey, success, showError, clearError }
}

export type PosNotices = ReturnType<typeof usePosNotices>
