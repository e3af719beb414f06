// How the back-office screens call the back end: lists loaded so that only the latest call's answer
// counts, and a dialog's action that closes the dialog when it succeeds and keeps it open with the
// refusal's text when it does not.
import { errorDetail } from '../api/invoke'
import { LatestRequest } from './latestRequest'

export interface LoadHooks<A extends unknown[], T> {
  busy: (on: boolean) => void
  loaded: (value: T, ...args: A) => void
  failed: (error: unknown) => void
}

// A load whose answers may come back in any order: an earlier call that answers after a later one has
// started changes nothing, neither the list, nor the error, nor the busy mark.
export function latestLoad<A extends unknown[], T>(
  load: (...args: A) => Promise<T>,
  hooks: LoadHooks<A, T>,
): (...args: A) => Promise<void> {
  const latest = new LatestRequest()
  return async (...args: A) => {
    const ticket = latest.begin()
    hooks.busy(true)
    try {
      const value = await load(...args)
      if (latest.isLatest(ticket)) hooks.loaded(value, ...args)
    } catch (error) {
      if (latest.isLatest(ticket)) hooks.failed(error)
    } finally {
      if (latest.isLatest(ticket)) hooks.busy(false)
    }
  }
}

export interface ActionDialog {
  open: boolean
  error: string
  // The back end's sentence naming what it refused, shown under the error ('' for none).
  errorDetail: string
}

// Runs a dialog's action with the last error cleared and the dialog's `busy` flag set meanwhile. True when
// the action succeeded (the dialog is closed then); false when it failed (its text is in the dialog).
export async function runDialogAction<K extends string>(
  dialog: ActionDialog & Record<K, boolean>,
  busy: K,
  action: () => Promise<unknown>,
  describe: (error: unknown) => string,
): Promise<boolean> {
  const flags: Record<K, boolean> = dialog
  dialog.error = ''
  dialog.errorDetail = ''
  flags[busy] = true
  try {
    await action()
    dialog.open = false
    return true
  } catch (error) {
    dialog.error = describe(error)
    dialog.errorDetail = errorDetail(error)
    return false
  } finally {
    flags[busy] = false
  }
}
