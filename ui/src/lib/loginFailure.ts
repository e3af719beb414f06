// How a failed login reads: a lockout with its seconds, an answer about the PIN (counted as a wrong
// attempt), or a failure of the system itself (its own text, not counted: the PIN may well be right; with
// the back end's sentence when that names what failed, such as the data folder of a full disk).
import { errorText, LocalizedError, toLocalizedError } from '../api/invoke'

export const LOCKOUT_CODE = 'TOO_MANY_ATTEMPTS:'
export const DEFAULT_LOCKOUT_SECS = 30

export type LoginFailure =
  | { kind: 'lockout'; seconds: number }
  | { kind: 'wrong' }
  | { kind: 'unavailable'; text: string; detail: string }

const NOT_ABOUT_THE_PIN = new Set(['errors.database', 'errors.internal', 'errors.disk_full'])

export function lockoutSecondsOf(text: string): number {
  const digits = text.slice(text.lastIndexOf(':') + 1).trim()
  if (!/^\d+$/.test(digits)) return DEFAULT_LOCKOUT_SECS
  const seconds = Number(digits)
  return Number.isSafeInteger(seconds) ? seconds : DEFAULT_LOCKOUT_SECS
}

export function classifyLoginFailure(failure: unknown): LoginFailure {
  const text = errorText(failure)
  if (text.includes(LOCKOUT_CODE)) return { kind: 'lockout', seconds: lockoutSecondsOf(text) }
  // The store rejects with the wrapper's errors; anything else (an error raised in the page, a missing
  // bridge) is read the way the wrapper would read it.
  const mapped = failure instanceof LocalizedError ? failure : toLocalizedError(failure)
  if (mapped.key !== null && NOT_ABOUT_THE_PIN.has(mapped.key)) return { kind: 'unavailable', text: mapped.message, detail: mapped.detail }
  return { kind: 'wrong' }
}
