// The focus of a dialog while it is open (DialogFrame): where it goes when the dialog opens, Tab and
// Shift+Tab round the card, and Enter on a button or in the last field. The dialog is a scope of the one
// focus stack (composables/useFocusScope), which keeps the focus inside it while it is on top and gives
// it back where it was once it has closed. The rules themselves are lib/dialogFocus's; this finds the
// elements they speak of. `onKeydown` is the dialog's keys, given it by the input layer (and by the card
// itself where the screen beneath answers Escape).
import { nextTick, onMounted, onUpdated, type Ref } from 'vue'
import { enterOutcome, openingFocus, tabTarget, type EnterTarget } from '../../lib/dialogFocus'
import type { KeyEventLike } from '../../lib/inputStack'
import { focusables, isField, useFocusScope } from '../../composables/useFocusScope'

export interface DialogFocusOptions {
  card: Ref<HTMLElement | null>
  backdrop: Ref<HTMLElement | null>
  // The card itself keeps the focus when the dialog opens.
  focusCard: () => boolean
  // The level it is drawn at.
  level: number
}

const OWN_ENTER = new Set(['barcode', 'picker', 'line', 'filter'])

export function useDialogFocus({ card, backdrop, focusCard, level }: DialogFocusOptions): { onKeydown: (event: KeyEventLike) => void } {
  function enterTarget(element: Element): EnterTarget {
    if (!(element instanceof HTMLElement) || element === card.value) return 'other'
    if (OWN_ENTER.has(element.dataset.enter ?? '')) return 'own'
    if (element instanceof HTMLButtonElement || element instanceof HTMLAnchorElement) return 'button'
    if (element instanceof HTMLInputElement && ['button', 'submit', 'reset', 'image'].includes(element.type)) return 'button'
    if (element instanceof HTMLTextAreaElement) return 'other'
    return isField(element) ? 'field' : 'other'
  }

  // The element that takes the focus when the dialog opens; the close icon is never it. Null until the
  // content has something to focus (a detail still loading): the card holds it meanwhile.
  function opening(): HTMLElement | null {
    const candidates = focusables(card.value).filter((e) => e.dataset.dialogClose === undefined)
    const index = openingFocus(
      candidates.map((e) => ({
        kind: isField(e) ? 'field' : 'button',
        primary: e.dataset.dialogPrimary !== undefined,
        keeps: e.dataset.dialogKeep !== undefined,
      })),
      focusCard(),
    )
    return index >= 0 ? candidates[index] : null
  }

  function focusOn(element: HTMLElement | null | undefined): void {
    element?.focus()
    if (element instanceof HTMLInputElement && isField(element)) element.select()
  }

  const { onTop } = useFocusScope({ root: () => backdrop.value, home: () => opening() ?? card.value, guards: true, level })

  // Until the content has something to focus the card holds the focus, and the first update that brings
  // something moves it there. A dialog that opens under one already open (a shift dialog under the demo
  // offer) leaves the focus to that one.
  let placed = false
  function focusOpening(): void {
    if (!card.value || placed || !onTop()) return
    const element = opening()
    placed = element !== null || focusCard()
    focusOn(element ?? card.value)
  }
  onMounted(() => void nextTick(focusOpening))
  onUpdated(() => {
    if (!placed && (document.activeElement === card.value || document.activeElement === document.body)) focusOpening()
  })

  function onKeydown(event: KeyEventLike): void {
    if (event.isComposing || event.altKey || event.ctrlKey || event.metaKey) return
    // The web engine names Shift+Tab "Unidentified" under GTK, though its code still says Tab.
    const tab = event.key === 'Tab' || (event.key === 'Unidentified' && event.code === 'Tab')
    if (tab) {
      event.preventDefault()
      event.stopPropagation()
      const list = focusables(card.value)
      const at = tabTarget(list.length, list.indexOf(document.activeElement as HTMLElement), event.shiftKey)
      focusOn(at >= 0 ? list[at] : card.value)
      return
    }
    if (event.key !== 'Enter' || event.shiftKey || event.defaultPrevented || !(event.target instanceof HTMLElement)) return
    const target = event.target
    const fields = focusables(card.value).filter(isField)
    const keeps = card.value?.querySelector('[data-dialog-keep]') != null
    const outcome = enterOutcome(enterTarget(target), fields[fields.length - 1] === target, keeps)
    if (outcome === 'press') {
      event.preventDefault()
      target.click()
    } else if (outcome === 'primary') {
      event.preventDefault()
      card.value?.querySelector<HTMLButtonElement>('[data-dialog-primary]')?.click()
    } else if (keeps && enterTarget(target) === 'field') event.preventDefault()
  }

  return { onKeydown }
}
