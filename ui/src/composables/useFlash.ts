// A success line that empties itself `ms` after it was shown (a second text within that time is emptied
// by the first timer), and whose timer goes with the screen.
import { onBeforeUnmount, ref } from 'vue'
import { makeFlash } from '../lib/inventory'

export function useFlash(ms: number) {
  const text = ref('')
  const flash = makeFlash((next) => (text.value = next), ms)
  onBeforeUnmount(() => flash.dispose())
  return { text, show: (next: string) => flash.show(next) }
}
