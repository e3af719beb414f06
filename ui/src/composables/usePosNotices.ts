// The sales screen's two message places: the error banner under the total and the success badge in the
// header. Both hold catalog keys rather than texts (the banner its parts, lib/posNotice), so they follow a
// change of language while shown. The badge clears itself after a while unless a finished sale holds it
// until its receipt is closed. A banner about the cart (a stock refusal, a refused checkout) ends with
// that cart: parked, emptied or sold.
import { computed, onBeforeUnmount, ref, shallowRef, watch } from 'vue'
import { useI18n } from 'vue-i18n'
import { intlLocale } from '../i18n'
import { browserTimers, createTimedMessage } from '../lib/posKeyboard'
import { noticeText, type NoticePart } from '../lib/posNotice'
import { displayQuantity } from '../lib/quantity'
import { useCartStore } from '../stores/cart'

const SUCCESS_MS = 3000

export function usePosNotices() {
  const cart = useCartStore()
  const { t, locale } = useI18n()
  const errorParts = shallowRef<readonly NoticePart[]>([])
  const errorMessage = computed(() =>
    noticeText(errorParts.value, t, (value) => displayQuantity(value, intlLocale(locale.value))),
  )
  // The back end's sentence naming what it refused, shown under the message ('' for none).
  const errorDetail = ref('')
  const aboutCart = ref(false)
  const successKey = ref('')
  const success = createTimedMessage<string>(browserTimers, SUCCESS_MS, (value) => {
    successKey.value = value ?? ''
  })

  function show(parts: readonly NoticePart[], detail: string, cartBound: boolean): void {
    errorParts.value = parts
    errorDetail.value = detail
    aboutCart.value = cartBound
  }

  const showError = (parts: readonly NoticePart[], detail = '') => show(parts, detail, false)
  const showCartError = (parts: readonly NoticePart[], detail = '') => show(parts, detail, true)

  function clearError(): void {
    errorParts.value = []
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
