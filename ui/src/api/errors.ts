// How a failed command becomes a message key. The back end answers in Russian sentences, short English
// texts, catalog keys or a few codes; the table below picks the key for a text, tried from the top, and the
// failure's type decides when no row matches. Kept as data so that the order, which carries meaning (an
// earlier row wins), is visible in one place.

export interface ErrorPattern {
  // Matches anywhere in the text; "a … b" alternatives are `a.*b`, which stays on one line.
  readonly pattern: RegExp
  readonly key: string
  // Database texts always begin "error returned from database: ", so a row looking for "from" must not
  // see them.
  readonly skipForDatabase?: boolean
}

export const errorPatternTable: readonly ErrorPattern[] = [
  // First: a refusal for lack of space names the folder, whose path may hold any of the words below.
  { pattern: /^Диск заполнен/, key: 'errors.disk_full' },
  { pattern: /Неверный PIN|Wrong PIN/, key: 'auth.wrong_pin' },
  // Ahead of the sale-unavailable row, whose "оформлен возврат" would also match.
  { pattern: /уже оформлен возврат|already returned/, key: 'pos.returns.error_already_returned' },
  { pattern: /отсутствует на складе|Недостаточно товара/, key: 'errors.insufficient_stock' },
  // "Смена закрыта или не найдена" is what a sale, a return or a cancellation in a shift closed meanwhile
  // is refused with.
  { pattern: /Смена уже закрыта|Смена закрыта|закрыт.*смен|open shift|shift.*closed/i, key: 'errors.closed_shift' },
  { pattern: /Смена уже открыта/, key: 'errors.open_shift' },
  { pattern: /Сумма оплаты|сумма оплаты|внесённая сумма/, key: 'errors.payment' },
  // Every overflow ("Сумма слишком велика", "Количество или стоимость слишком велики", "Количество слишком
  // велико") is about size, not about a bad quantity or price, so it goes before those two rows.
  { pattern: /слишком вел/, key: 'errors.amount_too_large' },
  { pattern: /Количество|количество/, key: 'errors.quantity' },
  { pattern: /цена|Цена|стоимость|стоимости/, key: 'errors.price' },
  { pattern: /Добавьте хотя бы|Корзина пуста/, key: 'errors.empty_document' },
  // "Товар недоступен" and "Способ оплаты недоступен" are what an inactive product or method answers.
  { pattern: /неактив|not active|inactive|недоступен/i, key: 'errors.inactive' },
  { pattern: /уже отменена|отмененной продаже|оформлен возврат/, key: 'errors.sale_unavailable' },
  // "date" only as a word: the argument errors of the update_* commands name the command (and keys such
  // as `updated_at`), which are not about a report period.
  { pattern: /\b[Dd]ate\b|from|group_by|amount filter/, key: 'errors.report_filter', skipForDatabase: true },
  { pattern: /пустым|обязателен|required|название|имя/i, key: 'errors.required' },
  { pattern: /уже существует|UNIQUE constraint/i, key: 'errors.duplicate' },
]

// The key of a failure that no row matched, by its type.
export const errorTypeKeys: Readonly<Record<string, string>> = {
  Unauthorized: 'errors.access_denied',
  NotFound: 'errors.not_found',
  Validation: 'errors.validation',
  Database: 'errors.database',
  Internal: 'errors.internal',
}

export const FALLBACK_ERROR_KEY = 'errors.internal'

// Codes whose callers recognise them by text (a cancelled file dialog, a PIN lockout with its seconds, a
// user without a PIN), so they are never translated.
export function isPassThroughCode(text: string): boolean {
  return text === 'cancelled' || text === 'PIN_SETUP_REQUIRED' || text.startsWith('TOO_MANY_ATTEMPTS:')
}

// The key that the table or, failing it, the type gives for a failure's text.
export function errorKeyFor(text: string, type: unknown): string {
  const isDatabase = type === 'Database'
  for (const row of errorPatternTable) {
    if (row.skipForDatabase && isDatabase) continue
    if (row.pattern.test(text)) return row.key
  }
  if (typeof type === 'string' && Object.prototype.hasOwnProperty.call(errorTypeKeys, type)) {
    return errorTypeKeys[type]
  }
  return FALLBACK_ERROR_KEY
}
