// The focus of a dialog while it is open (DialogFrame): where it goes when the dialog opens, Tab and
// Shift+Tab round the card, Enter on a button or in the last field, a screen behind that takes the focus
// giving it back, and where it goes when the dialog closes. The rules themselves are
// lib/dialogFocus's; this finds the elements they speak of. `onKeydown` is the dialog's keys, given it by
// the input layer (and by the card itself where the screen beneath answers Escape).
import { nextTick, onBeforeUnmount, onMounted, onUpdated, type Ref } from 'vue'
import { enterOutcome, openingFocus, tabTarget, type EnterTarget } from '../../lib/dialogFocus'
import type { KeyEventLike } from '../../lib/inputStack'

export interface DialogFocusOptions {
  card: Ref<HTMLElement | null>
  backdrop: Ref<HTMLElement | null>
  // The card itself keeps the focus when the dialog opens.
  focusCard: () => boolean
  // Whether the dialog is the one on top of the input stack.
  onTop: () => boolean
}

export function useDialogFocus({ card, backdrop, focusCard, onTop }: DialogFocusOptions): { onKeydown: (event: KeyEventLike) => void } {
  const FOCUSABLE = 'a[href], button, input, select, textarea, [tabindex]'
  const TOGGLES = new Set(['checkbox', 'radio'])
  const BUTTON_INPUTS = new Set(['button', 'submit', 'reset', 'image'])

  function reachable(element: HTMLElement): boolean {
    if (element.tabIndex < 0 || (element as HTMLButtonElement).disabled) return false
    if (element instanceof HTMLInputElement && element.type === 'hidden') return false
    if (element.closest('[inert], [aria-hidden="true"]')) return false
    return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden'
  }

  // The dialog's elements that Tab reaches, in their order.
  function focusables(): HTMLElement[] {
    const root = card.value
    if (!root) return []
    return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(reachable)
  }

  // A field that is typed into or chosen from (not a check box, not a read-only field).
  function isField(element: HTMLElement): boolean {
    if (element instanceof HTMLInputElement) return !TOGGLES.has(element.type) && !BUTTON_INPUTS.has(element.type) && !element.readOnly
    if (element instanceof HTMLTextAreaElement) return !element.readOnly
    return element instanceof HTMLSelectElement
  }

  function enterTarget(element: Element): EnterTarget {
    if (element === card.value || !(element instanceof HTMLElement)) return 'card'
    const marked = element.dataset.enter
    if (marked === 'barcode' || marked === 'picker' || marked === 'line' || marked === 'filter') return marked
    if (element instanceof HTMLButtonElement || element instanceof HTMLAnchorElement) return 'button'
    if (element instanceof HTMLTextAreaElement) return 'multiline'
    if (element instanceof HTMLInputElement) {
      if (TOGGLES.has(element.type)) return 'toggle'
      if (BUTTON_INPUTS.has(element.type)) return 'button'
    }
    return isField(element) ? 'field' : 'card'
  }

  function focusOn(element: HTMLElement | null | undefined): void {
    element?.focus()
    if (element instanceof HTMLInputElement && isField(element)) element.select()
  }

  // The element that takes the focus when the dialog opens; the close icon is never it. Until the content
  // has something to focus (a detail still loading) the card holds it, and the first update that brings
  // something moves it there.
  let placed = false
  function focusOpening(): void {
    const root = card.value
    if (!root || placed) return
    const candidates = focusables().filter((e) => e.dataset.dialogClose === undefined)
    const index = openingFocus(
      candidates.map((e) => ({
        kind: isField(e) ? 'field' : 'button',
        primary: e.dataset.dialogPrimary !== undefined,
        keeps: e.dataset.dialogKeep !== undefined,
      })),
      focusCard(),
    )
    placed = index >= 0 || focusCard()
    focusOn(index >= 0 ? candidates[index] : root)
  }

  function onKeydown(event: KeyEventLike): void {
    if (event.isComposing || event.altKey || event.ctrlKey || event.metaKey) return
    // The web engine names Shift+Tab "Unidentified" under GTK, though its code still says Tab.
    const tab = event.key === 'Tab' || (event.key === 'Unidentified' && event.code === 'Tab')
    if (tab) {
      event.preventDefault()
      event.stopPropagation()
      const list = focusables()
      const at = tabTarget(list.length, list.indexOf(document.activeElement as HTMLElement), event.shiftKey)
      focusOn(at >= 0 ? list[at] : card.value)
      return
    }
    if (event.key !== 'Enter' || event.shiftKey || event.defaultPrevented || !(event.target instanceof HTMLElement)) return
    const target = event.target
    const fields = focusables().filter(isField)
    const outcome = enterOutcome(enterTarget(target), fields[fields.length - 1] === target)
    if (outcome === 'press') {
      event.preventDefault()
      target.click()
    } else if (outcome === 'primary') {
      event.preventDefault()
      card.value?.querySelector<HTMLButtonElement>('[data-dialog-primary]')?.click()
    }
  }

  // The dialog drawn on top of those still open: the highest layer, and of one layer the last opened (the
  // backdrops are added to the page body in the order the dialogs open).
  function topBackdrop(): HTMLElement | null {
    let top: HTMLElement | null = null
    for (const element of document.querySelectorAll<HTMLElement>('[data-dialog-frame]'))
      if (!top || Number(element.style.zIndex) >= Number(top.style.zIndex)) top = element
    return top
  }

  // Something behind the dialog on top that takes the focus (a screen focusing its search field once it
  // has loaded) gives it back to the element of the dialog that had it last, so nothing typed lands in the
  // page behind; where the dialog opened over no focused element, that one is where the focus goes back.
  let before: Element | null = null
  let lastInside: HTMLElement | null = null
  function reclaim(event: FocusEvent): void {
    const root = card.value
    if (!root || !(event.target instanceof HTMLElement)) return
    if (backdrop.value?.contains(event.target)) lastInside = event.target
    else if (onTop()) {
      if (before === null || before === document.body) before = event.target
      focusOn(lastInside?.isConnected ? lastInside : root)
    }
  }

  onMounted(() => {
    before = document.activeElement
    document.addEventListener('focusin', reclaim)
    void nextTick(focusOpening)
  })
  onUpdated(() => {
    if (!placed && (document.activeElement === card.value || document.activeElement === document.body)) focusOpening()
  })

  // The focus goes back where it was, unless something else already took it; where that element has gone
  // (the button of a sale just returned), to the dialog still open under this one. A dialog opened over
  // this one that closes with it (the discard question) leaves the focus to this one.
  onBeforeUnmount(() => {
    document.removeEventListener('focusin', reclaim)
    const active = document.activeElement
    const own = backdrop.value
    const frame = active?.closest('[data-dialog-frame]') ?? null
    const later = frame !== null && own !== null && (own.compareDocumentPosition(frame) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0
    const ours = active === null || active === document.body || (own?.contains(active) ?? false) || later
    if (!ours) return
    const back = before instanceof HTMLElement && before.isConnected ? before : null
    backdrop.value?.removeAttribute('data-dialog-frame')
    if (back) back.focus()
    else topBackdrop()?.querySelector<HTMLElement>('[role="dialog"], [role="alertdialog"]')?.focus()
  })

  return { onKeydown }
}
