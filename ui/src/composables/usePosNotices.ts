// The sales screen's two message places: the error banner under the total and the success badge in the
// header. The badge holds a catalog key rather than a text, so it follows a change of language while shown,
// and clears itself after a while unless a finished sale holds it until its receipt is closed. A banner
// about the cart (a stock refusal, a refused checkout) ends with that cart: parked, emptied or sold.
import { onBeforeUnmount, ref, watch } from 'vue'
import { browserTimers, createTimedMessage } from '../lib/posKeyboard'
import { useCartStore } from '../stores/cart'

const SUCCESS_MS = 3000

export function usePosNotices() {
  const cart = useCartStore()
  const errorMessage = ref('')
  // The back end's sentence naming what it refused, shown under the message ('' for none).
  const errorDetail = ref('')
  const aboutCart = ref(false)
  const successKey = ref('')
  const success = createTimedMessage<string>(browserTimers, SUCCESS_MS, (value) => {
    successKey.value = value ?? ''
  })

  function showError(text: string, detail = ''): void {
    errorMessage.value = text
    errorDetail.value = detail
    aboutCart.value = false
  }

  function showCartError(text: string, detail = ''): void {
    errorMessage.value = text
    errorDetail.value = detail
    aboutCart.value = true
  }

  function clearError(): void {
    errorMessage.value = ''
    errorDetail.value = ''
    aboutCart.value = false
  }

  // Emptying the cart replaces its list (a sale, parking, a restore) or removes its last line.
  watch([() => cart.items, () => cart.isEmpty], ([items, empty], [before]) => {
    if (aboutCart.value && (items !== before || empty)) clearError()
  })

  onBeforeUnmount(() => success.dispose())

  return { errorMessage, errorDetail, successKey, success, showError, showCartError, clearError }
}

export type PosNotices = ReturnType<typeof usePosNotices>
