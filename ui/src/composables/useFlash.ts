// A success line that empties itself `ms` after it was shown (a second one within that time is emptied
// by the first timer), and whose timer goes with the screen. It holds the line's catalog key, not its text,
// so a language switch while it shows turns it into the new language too. `clear` takes it away at once
// (a new attempt begins).
import { onBeforeUnmount, ref } from 'vue'
import { makeFlash } from '../lib/flash'

export function useFlash(ms: number) {
  const text = ref('')
  const flash = makeFlash((next) => (text.value = next), ms)
  onBeforeUnmount(() => flash.dispose())
  return { text, show: (next: string) => flash.show(next), clear: () => (text.value = '') }
}
