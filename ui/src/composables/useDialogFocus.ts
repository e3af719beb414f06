// Keeps the keyboard inside a modal dialog that has no field of its own: the dialog takes the focus when
// it opens and takes it back whenever something behind it grabs it (a screen refocusing its search field),
// so nothing typed lands in the page behind. When the dialog goes and the focus is still its own, the
// element that had the focus before gets it back.
import { onBeforeUnmount, onMounted, type Ref } from 'vue'

export function useDialogFocus(dialog: Ref<HTMLElement | null>): void {
  let before: Element | null = null

  function reclaim(event: FocusEvent): void {
    const element = dialog.value
    if (element && event.target instanceof Node && !element.contains(event.target)) element.focus()
  }

  onMounted(() => {
    before = document.activeElement
    dialog.value?.focus()
    document.addEventListener('focusin', reclaim)
  })

  onBeforeUnmount(() => {
    document.removeEventListener('focusin', reclaim)
    const active = document.activeElement
    const ours = active === null || active === document.body || (dialog.value?.contains(active) ?? false)
    if (ours && before instanceof HTMLElement && before.isConnected) before.focus()
  })
}
