// A fake clock whose timers fire only when a test moves time forward, and the key events and screen state
// the sales screen's keyboard tests start from.
import type { KeyInput, PosKeyState, Timers } from './posKeyboard'

export class FakeClock implements Timers {
  now = 1000
  private next = 1
  private pending = new Map<number, { at: number; callback: () => void }>()

  setTimeout(callback: () => void, ms: number): unknown {
    const id = this.next++
    this.pending.set(id, { at: this.now + ms, callback })
    return id
  }

  clearTimeout(handle: unknown): void {
    this.pending.delete(handle as number)
  }

  // Moves to `to`, firing every timer due on the way in time order.
  advanceTo(to: number): void {
    for (;;) {
      let due: [number, { at: number; callback: () => void }] | null = null
      for (const entry of this.pending) if (entry[1].at <= to && (!due || entry[1].at < due[1].at)) due = entry
      if (!due) break
      this.pending.delete(due[0])
      this.now = due[1].at
      due[1].callback()
    }
    this.now = to
  }

  get count(): number {
    return this.pending.size
  }
}

export function key(name: string, extra: Partial<KeyInput> = {}): KeyInput {
  return {
    key: name,
    shiftKey: false,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    repeat: false,
    timeStamp: null,
    editable: false,
    inSearchField: false,
    scanField: false,
    quantityField: false,
    handled: false,
    paymentTarget: null,
    ...extra,
  }
}

export const idle: PosKeyState = {
  productsTab: true,
  paymentMode: false,
  keypadOpen: false,
  errorShown: false,
  searchFilled: false,
  cartEmpty: false,
  canStartPayment: true,
  canComplete: false,
  submitting: false,
}
