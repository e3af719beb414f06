// The age check of the sales screen: the warning dialog that opens once per cart, with the first
// age-restricted product that goes in, and the amber alert that stays while such a product is in the cart.
// Emptying the cart, in any way, makes the next cart warn again.
import { computed, ref, watch, type Ref } from 'vue'
import type { Product } from '../api/types'
import { useCartStore } from '../stores/cart'
import type { SearchFocus } from './useSearchFocus'

export function useAgeCheck(productsById: Ref<ReadonlyMap<string, Product>>, focus: SearchFocus) {
  const cart = useCartStore()
  // `shown`: the warning was already given for this cart.
  const ageWarning = ref({ open: false, name: '', shown: false })

  const hasAgeRestricted = computed(() => cart.items.some((line) => productsById.value.get(line.productId)?.age_restricted))

  function checkAgeRestriction(product: Product): void {
    if (!product.age_restricted || ageWarning.value.shown) return
    ageWarning.value = { open: true, name: product.name, shown: true }
  }

  function dismissAgeWarning(): void {
    ageWarning.value = { ...ageWarning.value, open: false }
    focus.focusSearch()
  }

  function resetAgeWarning(): void {
    ageWarning.value = { open: false, name: '', shown: false }
  }

  watch(
    () => cart.isEmpty,
    (empty) => {
      if (empty) resetAgeWarning()
    },
  )

  return { ageWarning, hasAgeRestricted, checkAgeRestriction, dismissAgeWarning, resetAgeWarning }
}

export type AgeCheck = ReturnType<typeof useAgeCheck>
