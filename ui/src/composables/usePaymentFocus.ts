// The keyboard's focus in payment, on the page: the summary's focusable controls and method rows are
// found in page order and lib/paymentFocus says which one a key moves to.
import { nextTick } from 'vue'
import { paymentFocusTarget, type PaymentMove } from '../lib/paymentFocus'

const CONTROLS = 'button:not(:disabled), input:not(:disabled)'
const ROW_HEADS = '[data-payment="method"]'

export function usePaymentFocus(summary: () => HTMLElement | null | undefined) {
  function move(to: PaymentMove): void {
    const root = summary()
    if (!root) return
    const controls = [...root.querySelectorAll<HTMLElement>(CONTROLS)]
    const heads = [...root.querySelectorAll<HTMLElement>(ROW_HEADS)]
    const active = document.activeElement instanceof HTMLElement ? document.activeElement : null
    const rowOfActive = active?.closest('[data-method]') ?? null
    const row = rowOfActive ? heads.findIndex((head) => rowOfActive.contains(head)) : -1
    const target = paymentFocusTarget(to, {
      control: active ? controls.indexOf(active) : -1,
      controls: controls.length,
      row,
      onHead: row >= 0 && heads[row] === active,
      rows: heads.length,
    })
    if (target === null) return
    ;('control' in target ? controls[target.control] : heads[target.row])?.focus()
  }

  // Once the page shows it, the amount field of the method's open row takes the focus with its text
  // selected: what is typed then replaces an amount kept from a payment called off, never joins it.
  async function focusAmount(methodId: string): Promise<void> {
    await nextTick()
    const row = [...(summary()?.querySelectorAll<HTMLElement>('[data-method]') ?? [])].find((el) => el.dataset.method === methodId)
    const field = row?.querySelector<HTMLInputElement>('[data-payment="amount"]')
    field?.focus()
    field?.select()
  }

  return { move, focusAmount }
}
