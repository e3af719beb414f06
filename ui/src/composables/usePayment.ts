// The payment of the sales screen: payment mode, the amount typed per active method, the open row of the
// payment panel and the keypad over the rail, with what remains to pay and the change. Amounts survive a
// cancelled payment; they are reset when a sale is stored, a cart parked or a receipt closed.
import { computed, ref, type Ref } from 'vue'
import type { PaymentMethod } from '../api/types'
import { centsToString } from '../lib/money'
import {
  anyUnreadable,
  applyKeypadKey,
  formatAmountText,
  paymentFigures,
  remainingExcluding,
  type Amounts,
  type KeypadKey,
  writtenAmount,
} from '../lib/payments'
import { useCartStore } from '../stores/cart'
import { useShiftStore } from '../stores/shift'
import type { SearchFocus } from './useSearchFocus'

// `locale` is the language's number locale, for the amounts the screen writes into a field.
export function usePayment(paymentMethods: Ref<PaymentMethod[]>, focus: SearchFocus, locale: () => string) {
  const cart = useCartStore()
  const shift = useShiftStore()
  const amounts = ref<Amounts>({})
  const paymentMode = ref(false)
  const keypadVisible = ref(false)
  // The method the keypad types into, and the panel's open row.
  const keypadMethod = ref<string | null>(null)
  const expandedMethod = ref<string | null>(null)

  // Payment (and parking) needs goods in the cart and an open shift; filling the cart needs neither.
  const canSell = computed(() => shift.isOpen && !cart.isEmpty)
  const figures = computed(() => paymentFigures(cart.grandTotal, amounts.value))
  const remainingText = computed(() => centsToString(figures.value.remaining))
  const changeText = computed(() => centsToString(figures.value.change))
  // Some field holds text that is no amount: it counts as nothing and Complete waits.
  const unreadable = computed(() => anyUnreadable(amounts.value))
  // What the keypad's keys type into while it is shown: the method asked for, else the first.
  const keypadActive = computed(() => {
    if (!keypadVisible.value) return null
    const methods = paymentMethods.value
    return (methods.find((m) => m.id === keypadMethod.value) ?? methods[0])?.id ?? null
  })

  // The keyboard is the payment's while it is under way.
  focus.blockWhile(() => paymentMode.value || keypadVisible.value)

  function resetAmounts(): void {
    amounts.value = Object.fromEntries(paymentMethods.value.map((m) => [m.id, '']))
  }

  function setAmounts(next: Amounts): void {
    amounts.value = next
  }

  function closePayment(): void {
    paymentMode.value = false
    keypadVisible.value = false
    keypadMethod.value = null
    expandedMethod.value = null
  }

  // From the Pay button no row is open; from the keyboard the method's row (the first cash one) opens with
  // its keypad, for its amount to be typed at once.
  function startPayment(openMethod: string | null = null): boolean {
    if (!canSell.value) return false
    paymentMode.value = true
    keypadVisible.value = openMethod !== null
    keypadMethod.value = openMethod
    expandedMethod.value = openMethod
    return true
  }

  function cancelPayment(): void {
    closePayment()
    focus.focusSearch()
  }

  // The open row closes with its keypad; another row opens and the keypad types into it.
  function toggleMethod(methodId: string): void {
    if (expandedMethod.value === methodId) {
      expandedMethod.value = null
      keypadVisible.value = false
      keypadMethod.value = null
      return
    }
    expandedMethod.value = methodId
    keypadMethod.value = methodId
    keypadVisible.value = true
  }

  function focusMethodField(methodId: string): void {
    keypadMethod.value = methodId
    keypadVisible.value = true
  }

  // A key of the keypad, pressed on it or typed on the keyboard.
  function pressKey(key: KeypadKey): void {
    const id = keypadActive.value
    if (id) amounts.value = { ...amounts.value, [id]: applyKeypadKey(amounts.value[id] ?? '', key) }
  }

  function fillTotal(methodId: string): void {
    const rest = formatAmountText(remainingExcluding(cart.grandTotal, amounts.value, methodId))
    amounts.value = { ...amounts.value, [methodId]: writtenAmount(rest, locale()) }
  }

  return {
    amounts,
    paymentMode,
    keypadVisible,
    keypadMethod,
    keypadActive,
    expandedMethod,
    canSell,
    figures,
    remainingText,
    changeText,
    unreadable,
    resetAmounts,
    setAmounts,
    closePayment,
    startPayment,
    cancelPayment,
    toggleMethod,
    focusMethodField,
    pressKey,
    fillTotal,
  }
}

export type Payment = ReturnType<typeof usePayment>
