// The success line's timing, without Vue: a text shown empties itself after `ms`; a second text within that
// time is emptied by the first timer, as a person glancing at the screen expects nothing more. The timers
// are injected, so the rule is tested without waiting.
export interface Flash {
  show(text: string): void
  dispose(): void
}

export interface TimerApi {
  setTimeout(fn: () => void, ms: number): unknown
  clearTimeout(handle: unknown): void
}

export const realTimers: TimerApi = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
}

export function makeFlash(set: (text: string) => void, ms: number, timers: TimerApi = realTimers): Flash {
  let handle: unknown = null
  return {
    show(text) {
      set(text)
      if (handle !== null) return
      handle = timers.setTimeout(() => {
        handle = null
        set('')
      }, ms)
    },
    dispose() {
      if (handle !== null) timers.clearTimeout(handle)
      handle = null
    },
  }
}
