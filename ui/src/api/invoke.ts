// The one way the front end calls a back-end command: a name and one object of camelCase arguments,
// answered with the command's JSON result or rejected with its error value (an {type, message} object or a
// plain text). `invoke` hands both back as they are; `invokeCommand`, which the API objects use, turns every
// rejection into an error whose message is already a text of the current language, so screens show it as
// it comes.
import { hasKey, translate } from '../i18n'
import { errorKeyFor, isPassThroughCode } from './errors'

export class BridgeMissingError extends Error {
  constructor() {
    super('The desktop bridge is not available')
    this.name = 'BridgeMissingError'
  }
}

// A failure as the user sees it. `key` is the message key it was made from, null for a pass-through code;
// it lets a mapped error be mapped again (a screen that funnels all its errors through the wrapper) without
// its text being read as a back-end sentence. `detail` is the back end's own sentence when the refusal
// names a file, a folder, a disk or a table ('' otherwise): shown under the message, untranslated, so that
// the name reaches the screen.
export class LocalizedError extends Error {
  readonly key: string | null
  readonly detail: string

  constructor(message: string, key: string | null, detail = '') {
    super(message)
    this.name = 'LocalizedError'
    this.key = key
    this.detail = detail
  }
}

// What an error line shows: the mapped text and, under it, the detail ('' for none).
export interface ShownError {
  text: string
  detail: string
}

function bridge(): VarnoBridge | undefined {
  return globalThis.window?.varno
}

export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const entry = bridge()
  if (!entry) return Promise.reject(new BridgeMissingError())
  return entry.invoke(name, args) as Promise<T>
}

// A command call whose every failure, a missing bridge included, rejects with a LocalizedError.
export async function invokeCommand<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return await invoke<T>(name, args)
  } catch (failure) {
    throw toLocalizedError(failure)
  }
}

// The desktop framework's own operations (window, application version), answered or rejected unmapped.
export function invokeRaw<T = unknown>(operation: string, args: Record<string, unknown> = {}): Promise<T> {
  const entry = bridge()
  if (!entry) return Promise.reject(new BridgeMissingError())
  return entry.framework(operation, args) as Promise<T>
}

function nonBlankText(value: unknown): string | null {
  if (typeof value !== 'string') return null
  const trimmed = value.trim()
  return trimmed === '' ? null : trimmed
}

// The text of any rejection: an error's message, a text itself, an object's message or error field, or
// the object as JSON; nothing readable gives "".
export function errorText(failure: unknown): string {
  if (failure instanceof Error) return failure.message
  if (typeof failure === 'string') return failure
  if (failure === null || failure === undefined) return ''
  if (typeof failure === 'object') {
    const fields = failure as { message?: unknown; error?: unknown }
    const text = nonBlankText(fields.message) ?? nonBlankText(fields.error)
    if (text !== null) return text
    try {
      const json = JSON.stringify(failure)
      return json === undefined || json === '{}' ? '' : json
    } catch {
      return ''
    }
  }
  return String(failure)
}

// The back end's own sentence that names what it refused, or ''.
export function errorDetail(failure: unknown): string {
  if (failure instanceof LocalizedError) return failure.detail
  if (failure instanceof Error || typeof failure !== 'object' || failure === null) return ''
  return nonBlankText((failure as { detail?: unknown }).detail) ?? ''
}

export function shownError(failure: unknown): ShownError {
  return { text: errorText(failure), detail: errorDetail(failure) }
}

// A new error whose message is the text to show. The language is the one current at this moment, so a
// call that was running while the language changed fails in the new one.
export function toLocalizedError(failure: unknown): LocalizedError {
  if (failure instanceof LocalizedError) {
    return failure.key === null
      ? new LocalizedError(failure.message, null)
      : new LocalizedError(translate(failure.key), failure.key, failure.detail)
  }
  const text = errorText(failure)
  if (isPassThroughCode(text)) return new LocalizedError(text, null)
  const type = typeof failure === 'object' && failure !== null ? (failure as { type?: unknown }).type : undefined
  const key = hasKey(text) ? text : errorKeyFor(text, type)
  return new LocalizedError(translate(key), key, errorDetail(failure))
}
