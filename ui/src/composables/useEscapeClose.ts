// Escape closes a dialog that has no key handling of its own, as its close button does. The listener sits
// on the window while the dialog is open, so the key works wherever the focus is; an Escape that something
// else already used (a picker closing its list, the sales screen's own Escape steps) is left alone.
import { onBeforeUnmount, watch } from 'vue'

export function useEscapeClose(open: () => boolean, close: () => void): void {
  function onKey(event: KeyboardEvent): void {
    if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return
    event.preventDefault()
    close()
  }
  const stop = () => window.removeEventListener('keydown', onKey)
  watch(
    open,
    (now) => {
      if (now) window.addEventListener('keydown', onKey)
      else stop()
    },
    { immediate: true },
  )
  onBeforeUnmount(stop)
}
