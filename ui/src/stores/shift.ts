// The logged-in user's open cash shift, as the back end answered it; null when none is known.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import type { Shift } from '../api/types'

export const useShiftStore = defineStore('shift', () => {
  const currentShift = ref<Shift | null>(null)
  // Whether a record is held, not its status: the back end answers only open shifts here.
  const isOpen = computed(() => currentShift.value !== null)

  function setShift(shift: Shift | null): void {
    currentShift.value = shift
  }

  function clearShift(): void {
    currentShift.value = null
  }

  return { currentShift, isOpen, setShift, clearShift }
})
