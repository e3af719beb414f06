// What the sales screen's error banner says, kept as words to be read when shown rather than as a text,
// so that a change of language rewrites a message already on screen. A part is a catalog key with its
// values (quantities among them written in the language of the moment) or a text as it came: a code the
// wrapper passes through, a failure that is no mapped error. Not for the back end's own sentence under
// the message, which stays in the language the back end answers in.
import { errorText, LocalizedError } from '../api/invoke'

export type NoticePart =
  | { key: string; values?: Readonly<Record<string, string>>; quantities?: Readonly<Record<string, string>> }
  | { text: string }

export type Translate = (key: string, values?: Record<string, unknown>) => string

// The words of a failure: the catalog key it was mapped to, else its text.
export function failurePart(failure: unknown): NoticePart {
  if (failure instanceof LocalizedError && failure.key !== null) return { key: failure.key }
  return { text: errorText(failure) }
}

// The banner's text in the language `translate` reads: its parts in order, as sentences ("Sale
// completed. Database error").
export function noticeText(parts: readonly NoticePart[], translate: Translate, quantity: (value: string) => string): string {
  return parts
    .map((part) => {
      if ('text' in part) return part.text
      const values: Record<string, string> = { ...part.values }
      for (const [name, value] of Object.entries(part.quantities ?? {})) values[name] = quantity(value)
      return part.values || part.quantities ? translate(part.key, values) : translate(part.key)
    })
    .join('. ')
}
