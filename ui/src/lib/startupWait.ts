// The page's wait for the program's start-up: the shell draws the window at once and runs the start-up
// beside it, so the page asks the shell ("startup.status") what it is busy with, shows a step that has
// lasted a second or more, and goes on once the start is done. Without a shell that can say (a plain
// browser, a test) the page goes on at once.

export interface StartupStep {
  notice: string // a notice name of desktop/notices.json, also the step's catalog key
  bytes: number
  expected_s: number | null
  elapsed_ms: number
}

export interface StartupStatus {
  done: boolean
  step: StartupStep | null
}

// A step shorter than this is not worth a notice: most starts draw the login screen before it.
export const NOTICE_AFTER_MS = 1000

export interface StartupWaitDeps {
  status(): Promise<StartupStatus>
  // The shell's notice that the status changed; answers the function that stops listening.
  onChanged(handler: () => void): () => void
  // The step to show, or null for none.
  show(step: StartupStep | null): void
  setTimeout(callback: () => void, ms: number): unknown
  clearTimeout(handle: unknown): void
}

export function waitForStartup(deps: StartupWaitDeps): Promise<void> {
  return new Promise((resolve) => {
    let finished = false
    let timer: unknown = null
    let asking = false
    let askAgain = false

    const clear = () => {
      if (timer !== null) deps.clearTimeout(timer)
      timer = null
    }
    const finish = () => {
      if (finished) return
      finished = true
      stop()
      clear()
      deps.show(null)
      resolve()
    }
    const apply = (status: StartupStatus) => {
      if (status.done) return finish()
      clear()
      const step = status.step
      if (!step) return deps.show(null)
      const wait = NOTICE_AFTER_MS - step.elapsed_ms
      if (wait <= 0) return deps.show(step)
      deps.show(null)
      timer = deps.setTimeout(() => {
        timer = null
        deps.show({ ...step, elapsed_ms: NOTICE_AFTER_MS })
      }, wait)
    }
    // One question at a time; a change heard meanwhile asks once more after it.
    const ask = async (): Promise<void> => {
      if (asking) {
        askAgain = true
        return
      }
      asking = true
      try {
        do {
          askAgain = false
          const status = await deps.status()
          if (!finished) apply(status)
        } while (askAgain && !finished)
      } catch {
        // A shell that cannot say: the page goes on as it would have without the wait.
        finish()
      } finally {
        asking = false
      }
    }

    // Listening first, so that a change between the answer and the listener is never missed.
    const stop = deps.onChanged(() => void ask())
    void ask()
  })
}

// A file's size in the unit it is best read in: megabytes below a gigabyte (whole), else gigabytes with
// one decimal.
export function sizeInUnits(bytes: number): { unit: 'mb' | 'gb'; value: number } {
  if (bytes < 1e9) return { unit: 'mb', value: Math.max(1, Math.round(bytes / 1e6)) }
  return { unit: 'gb', value: Math.round(bytes / 1e8) / 10 }
}

// An expected duration as it is said: seconds, rounded up to five, below a minute and a half; whole
// minutes, rounded up, from there.
export function durationInUnits(seconds: number): { unit: 'seconds' | 'minutes'; value: number } {
  if (seconds < 90) return { unit: 'seconds', value: Math.max(5, Math.ceil(seconds / 5) * 5) }
  return { unit: 'minutes', value: Math.ceil(seconds / 60) }
}
