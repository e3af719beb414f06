// The invoke wrapper, the command wrapper and its error mapping. `invoke` passes the call through to the
// bridge unchanged; `invokeCommand` and `toLocalizedError` turn every failure into the message of the
// current language, which is compared here with the catalogs' own texts.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { catalogs, i18n, setLocale, type KnownLocale } from '../i18n'
import {
  BridgeMissingError,
  errorDetail,
  errorText,
  invoke,
  invokeCommand,
  invokeRaw,
  LocalizedError,
  shownError,
  toLocalizedError,
} from './invoke'

function installBridge(
  impl: (name: string, args?: Record<string, unknown>) => Promise<unknown>,
  framework: (operation: string, args?: Record<string, unknown>) => Promise<unknown> = async () => null,
) {
  const bridge = { invoke: vi.fn(impl), framework: vi.fn(framework), onCloseRequested: vi.fn() }
  vi.stubGlobal('window', { varno: bridge })
  return bridge
}

// A key's text read straight from a catalog, not through the language module.
function text(key: string, locale: KnownLocale = 'ru'): string {
  let node: unknown = catalogs[locale]
  for (const name of key.split('.')) node = (node as Record<string, unknown>)[name]
  if (typeof node !== 'string') throw new Error(`no text for ${key}`)
  return node
}

const failure = (type: string, message: string) => ({ type, message })
const validation = (message: string) => failure('Validation', message)
const database = (message: string) => failure('Database', `error returned from database: ${message}`)

afterEach(() => {
  vi.unstubAllGlobals()
  setLocale('ru', null)
})

describe('invoke', () => {
  it('passes the name and arguments and resolves with the answer', async () => {
    const bridge = installBridge(async () => ({ id: 'u1' }))
    await expect(invoke('get_user', { userId: 'u1' })).resolves.toEqual({ id: 'u1' })
    expect(bridge.invoke).toHaveBeenCalledWith('get_user', { userId: 'u1' })
  })

  it('sends an empty object when no arguments are given', async () => {
    const bridge = installBridge(async () => null)
    await expect(invoke('logout')).resolves.toBeNull()
    expect(bridge.invoke).toHaveBeenCalledWith('logout', {})
  })

  it.each([
    ['an AppError object', { type: 'Validation', message: 'bad' }],
    ['a plain text', 'Command nope not found'],
  ])('rejects with %s unchanged', async (_label, error) => {
    installBridge(async () => {
      throw error
    })
    await expect(invoke('nope')).rejects.toEqual(error)
  })

  it('rejects when the page runs outside the program', async () => {
    vi.stubGlobal('window', {})
    await expect(invoke('logout')).rejects.toBeInstanceOf(BridgeMissingError)
  })
})

describe('toLocalizedError', () => {
  // [case, failure, key whose Russian text is the message]
  it.each<[string, unknown, string]>([
    // the rows, each with its alternatives
    ['wrong PIN, Russian', validation('Неверный PIN-код'), 'auth.wrong_pin'],
    ['wrong PIN, English', 'Wrong PIN', 'auth.wrong_pin'],
    ['already returned', validation('По этой продаже уже оформлен возврат'), 'pos.returns.error_already_returned'],
    ['already returned, English', 'sale already returned', 'pos.returns.error_already_returned'],
    ['out of stock', validation('Товар «Хлеб» отсутствует на складе: доступно 0, нужно 2'), 'errors.insufficient_stock'],
    ['short of stock', validation('Недостаточно товара «Молоко»: доступно 1, нужно 3'), 'errors.insufficient_stock'],
    [
      'write-off short of stock',
      validation('Недостаточно товара на складе (product_id=P1): есть 1, нужно 2'),
      'errors.insufficient_stock',
    ],
    ['shift already closed', validation('Смена уже закрыта'), 'errors.closed_shift'],
    ['shift closed or not found', validation('Смена закрыта или не найдена'), 'errors.closed_shift'],
    ['closed ... shift, any case', 'ЗАКРЫТА СМЕНА кассира', 'errors.closed_shift'],
    ['open shift, any case', 'No OPEN SHIFT for this user', 'errors.closed_shift'],
    ['shift ... closed, any case', 'Shift S1 is Closed', 'errors.closed_shift'],
    ['shift already open', validation('Смена уже открыта'), 'errors.open_shift'],
    ['payment mismatch', validation('Сумма оплаты не совпадает с суммой продажи'), 'errors.payment'],
    ['payment, lower case', 'сумма оплаты меньше', 'errors.payment'],
    ['tendered amount', 'внесённая сумма меньше суммы оплаты', 'errors.payment'],
    ['sum overflow', validation('Сумма слишком велика'), 'errors.amount_too_large'],
    ['quantity overflow', validation('Количество слишком велико'), 'errors.amount_too_large'],
    ['receipt overflow', validation('Количество или стоимость слишком велики'), 'errors.amount_too_large'],
    ['bad quantity', validation('Некорректное количество: invalid digit'), 'errors.quantity'],
    ['quantity not positive', validation('Количество должно быть больше нуля'), 'errors.quantity'],
    ['changed price', validation('Цена товара изменилась. Обновите корзину'), 'errors.price'],
    ['bad receipt cost', validation('Некорректная цена поступления: empty'), 'errors.price'],
    ['cost', 'неверная стоимость', 'errors.price'],
    ['cost, genitive', 'нет стоимости', 'errors.price'],
    ['no lines', validation('Добавьте хотя бы одну строку'), 'errors.empty_document'],
    ['empty cart', validation('Корзина пуста'), 'errors.empty_document'],
    ['inactive, Russian', 'Товар неактивен', 'errors.inactive'],
    ['not active, any case', 'Product is NOT ACTIVE', 'errors.inactive'],
    ['inactive, any case', 'Payment method Inactive', 'errors.inactive'],
    ['unavailable product', validation('Товар недоступен'), 'errors.inactive'],
    ['unavailable payment method', validation('Способ оплаты недоступен'), 'errors.inactive'],
    ['sale already cancelled', validation('Продажа уже отменена'), 'errors.sale_unavailable'],
    ['return of a cancelled sale', validation('Нельзя оформить возврат по отмененной продаже'), 'errors.sale_unavailable'],
    ['date format', validation('Date must use YYYY-MM-DD format'), 'errors.report_filter'],
    ['lower-case date', 'bad date', 'errors.report_filter'],
    ['period order', validation('to must be after from'), 'errors.report_filter'],
    ['grouping', validation("group_by must be 'day' or 'month'"), 'errors.report_filter'],
    ['amount filter', validation('Invalid amount filter'), 'errors.report_filter'],
    ['empty name', validation('Название единицы не может быть пустым'), 'errors.required'],
    ['unit required', validation('unit_id обязателен'), 'errors.required'],
    ['name, any case', 'Укажите ИМЯ', 'errors.required'],
    ['required, any case', 'Field REQUIRED', 'errors.required'],
    ['duplicate, Russian', validation('Такая единица уже существует'), 'errors.duplicate'],
    ['unique, any case', 'unique constraint failed', 'errors.duplicate'],
    ['duplicate name in the database', database('(code: 2067) UNIQUE constraint failed: units.name'), 'errors.duplicate'],

    // precedence between rows
    [
      'a return blocks a cancel: already returned before sale unavailable',
      validation('Нельзя отменить продажу, по которой уже оформлен возврат'),
      'pos.returns.error_already_returned',
    ],
    ['"закрыт" with no shift after it', validation('Касса закрыта'), 'errors.validation'],
    ['"закрыт" and "смен" on different lines', validation('Касса закрыта\nсмена ждёт'), 'errors.validation'],
    ['refund mismatch', validation('Сумма возврата не совпадает с суммой продажи'), 'errors.validation'],
    ['amount bounds', validation('Minimum amount exceeds maximum'), 'errors.validation'],
    [
      'missing key',
      'invalid args `pin` for command `authenticate`: command authenticate missing required key pin',
      'errors.required',
    ],
    [
      'missing "from": report filter before required',
      'invalid args `from` for command `get_revenue_report`: command get_revenue_report missing required key from',
      'errors.report_filter',
    ],
    [
      'an update_* command is no date',
      'invalid args `name` for command `update_unit`: command update_unit missing required key name',
      'errors.required',
    ],
    [
      'a key with "date" inside a word is no date',
      'invalid args `updated_at` for command `update_product`: missing required key updated_at',
      'errors.required',
    ],
    ['a busy database', database('(code: 5) database is locked'), 'errors.database'],
    // A full disk names its folder, which may hold any word of the rows below.
    [
      'a full disk in a folder named like a price',
      failure('Database', 'Диск заполнен: в папке /home/цена/kz.varno.pos не осталось свободного места (error returned from database: (code: 4874) disk I/O error)'),
      'errors.disk_full',
    ],
    [
      'a file step refused for lack of space',
      failure('Internal', 'Диск заполнен: в папке /d не осталось свободного места (Install snapshot: /d/b.db (No space left on device (os error 28)))'),
      'errors.disk_full',
    ],
    ['"диск заполнен" inside another text is no such refusal', validation('Товар «Диск заполнен» уже существует'), 'errors.duplicate'],
    ['a database text with "date"', database('(code: 1) no such column: date'), 'errors.database'],
    ['the same text as a validation', validation('error returned from database: no such column: date'), 'errors.report_filter'],

    // the type fallback
    ['not found', failure('NotFound', 'Record not found'), 'errors.not_found'],
    ['refused caller', failure('Unauthorized', 'caller U2 has role cashier, expected owner'), 'errors.access_denied'],
    ['unknown role', validation('invalid role: boss'), 'errors.validation'],
    ['printer missing', failure('Internal', "Printer 'XP-58' not found"), 'errors.internal'],
    ['a type of no kind', failure('Bogus', 'something'), 'errors.internal'],

    // a catalog key as the message
    ['refused session check', failure('Unauthorized', 'errors.access_denied'), 'errors.access_denied'],
    ['price key', validation('errors.price'), 'errors.price'],
    ['backup key', validation('backup.same_database'), 'backup.same_database'],
    ["a screen's own key", new Error('errors.payment'), 'errors.payment'],
    ['a bare key text', 'errors.amount_too_large', 'errors.amount_too_large'],

    // rejections that are not an {type, message} object
    ['a framework text', 'Command nope not found', 'errors.internal'],
    ['a number', 42, 'errors.internal'],
    ['null', null, 'errors.internal'],
    ['undefined', undefined, 'errors.internal'],
    ['an Error', new Error('boom'), 'errors.internal'],
    ['an Error with a back-end text', new Error('Неверный PIN-код'), 'auth.wrong_pin'],
    ['an error field', { error: 'Корзина пуста' }, 'errors.empty_document'],
    ['an error field of no kind', { error: 'something odd' }, 'errors.internal'],
    ['a blank message falls to the error field', { message: '  ', error: 'Товар недоступен' }, 'errors.inactive'],
    ['an empty object', {}, 'errors.internal'],
    ['the missing bridge', new BridgeMissingError(), 'errors.internal'],
  ])('%s', (_case, input, key) => {
    const error = toLocalizedError(input)
    expect(error).toBeInstanceOf(Error)
    expect(error.message).toBe(text(key))
    expect(error.key).toBe(key)
  })

  it.each<[string, unknown, string]>([
    ['a cancelled dialog', validation('cancelled'), 'cancelled'],
    ['a cancelled dialog, plain text', 'cancelled', 'cancelled'],
    ['a PIN lockout', validation('TOO_MANY_ATTEMPTS:30'), 'TOO_MANY_ATTEMPTS:30'],
    ['a PIN lockout without seconds', 'TOO_MANY_ATTEMPTS:', 'TOO_MANY_ATTEMPTS:'],
    ['no PIN yet', validation('PIN_SETUP_REQUIRED'), 'PIN_SETUP_REQUIRED'],
  ])('passes %s through unchanged', (_case, input, message) => {
    const error = toLocalizedError(input)
    expect(error.message).toBe(message)
    expect(error.key).toBeNull()
  })

  it.each<[string, unknown, string]>([
    ['text after "cancelled"', validation('cancelled by user'), 'errors.validation'],
    ['text before "cancelled"', validation('Operation cancelled'), 'errors.validation'],
    ['"cancelled" with a space, plain text', ' cancelled', 'errors.internal'],
    ['"PIN_SETUP_REQUIRED" with more, whose "REQUIRED" asks for a field', validation('PIN_SETUP_REQUIRED!'), 'errors.required'],
    ['a lockout code not at the start', validation('x TOO_MANY_ATTEMPTS:30'), 'errors.validation'],
  ])('maps %s like any other text', (_case, input, key) => {
    expect(toLocalizedError(input).message).toBe(text(key))
  })

  it('reads the language when it maps', () => {
    setLocale('en', null)
    expect(toLocalizedError(validation('Корзина пуста')).message).toBe(text('errors.empty_document', 'en'))
    setLocale('kk', null)
    expect(toLocalizedError(failure('Unauthorized', 'errors.access_denied')).message).toBe(
      text('errors.access_denied', 'kk'),
    )
  })

  it('under a language of no catalog, takes a back-end key for a text and falls back to Russian', () => {
    i18n.global.locale.value = 'de'
    expect(toLocalizedError(validation('backup.same_database')).message).toBe(text('errors.validation'))
    expect(toLocalizedError(failure('Unauthorized', 'errors.access_denied')).message).toBe(text('errors.access_denied'))
  })

  it('maps a mapped error to the same message again, in the language of the moment', () => {
    const once = toLocalizedError(validation('Товар недоступен'))
    expect(toLocalizedError(once).message).toBe(text('errors.inactive'))
    setLocale('en', null)
    expect(toLocalizedError(once).message).toBe(text('errors.inactive', 'en'))
    expect(toLocalizedError(toLocalizedError('cancelled')).message).toBe('cancelled')
  })
})

// A refusal that names a file, a folder, a disk or a table keeps the mapped text of the error table and
// carries the back end's own sentence as its detail, the same in every language.
describe('the detail line', () => {
  const diskFull =
    'Диск заполнен: в папке /media/usb/копии не осталось свободного места (error returned from database: (code: 13) database or disk is full)'
  it.each<[string, unknown, string, string]>([
    [
      'a key with the table it names',
      { type: 'Validation', message: 'backup.invalid_database', detail: 'В таблице products есть значение, которое программа не может прочитать' },
      'backup.invalid_database',
      'В таблице products есть значение, которое программа не может прочитать',
    ],
    [
      'a key with the file it could not read',
      { type: 'Validation', message: 'backup.unreadable_file', detail: 'Не удалось прочитать файл /home/shop/pipe.db (это не обычный файл)' },
      'backup.unreadable_file',
      'Не удалось прочитать файл /home/shop/pipe.db (это не обычный файл)',
    ],
    ['a full disk, mapped by its words, naming its folder', { type: 'Database', message: diskFull, detail: diskFull }, 'errors.disk_full', diskFull],
    [
      'a file step, mapped by its type',
      { type: 'Internal', message: 'Install snapshot: /media/usb/b.db (Permission denied (os error 13))', detail: 'Install snapshot: /media/usb/b.db (Permission denied (os error 13))' },
      'errors.internal',
      'Install snapshot: /media/usb/b.db (Permission denied (os error 13))',
    ],
    ['a refusal that names nothing', validation('Сумма возврата не совпадает с суммой продажи'), 'errors.validation', ''],
    ['a blank detail', { type: 'Validation', message: 'backup.integrity_failed', detail: '  ' }, 'backup.integrity_failed', ''],
    ['a detail that is no text', { type: 'Validation', message: 'backup.integrity_failed', detail: 7 }, 'backup.integrity_failed', ''],
    ['a plain text refusal', 'state not managed', 'errors.internal', ''],
    ['a pass-through code', { type: 'Validation', message: 'cancelled', detail: 'x' }, '', ''],
  ])('%s', (_case, input, key, detail) => {
    for (const locale of ['ru', 'kk', 'en'] as const) {
      setLocale(locale, null)
      const mapped = toLocalizedError(input)
      expect(mapped.message).toBe(key ? text(key, locale) : 'cancelled')
      expect(mapped.detail).toBe(detail)
      expect(shownError(mapped)).toEqual({ text: mapped.message, detail })
      // Mapped again (a screen funnelling its errors through the wrapper), it keeps its detail.
      expect(errorDetail(toLocalizedError(mapped))).toBe(detail)
    }
  })
})

describe('errorText', () => {
  const circular: Record<string, unknown> = {}
  circular.self = circular

  it.each<[string, unknown, string]>([
    ['an Error', new Error('boom'), 'boom'],
    ['a text, as it is', '  spaced  ', '  spaced  '],
    ['a message field, trimmed', { type: 'Validation', message: '  Корзина пуста ' }, 'Корзина пуста'],
    ['an error field when the message is blank', { message: ' ', error: 'failed' }, 'failed'],
    ['an error field when the message is no text', { message: 7, error: 'failed' }, 'failed'],
    ['an object without either, as JSON', { code: 5 }, '{"code":5}'],
    ['an empty object', {}, ''],
    ['an object that cannot be serialised', circular, ''],
    ['null', null, ''],
    ['undefined', undefined, ''],
    ['a number', 42, '42'],
    ['a truth value', false, 'false'],
  ])('gives %s', (_case, input, expected) => {
    expect(errorText(input)).toBe(expected)
  })

  it("gives a mapped error's message, the text to show", () => {
    expect(errorText(toLocalizedError(validation('Корзина пуста')))).toBe(text('errors.empty_document'))
  })
})

describe('invokeCommand', () => {
  it('sends the call and resolves with the answer', async () => {
    const bridge = installBridge(async () => [{ id: 'u1' }])
    await expect(invokeCommand('get_users')).resolves.toEqual([{ id: 'u1' }])
    expect(bridge.invoke).toHaveBeenCalledWith('get_users', {})
  })

  it('rejects with the mapped error and nothing else of the failure', async () => {
    installBridge(async () => {
      throw validation('Неверный PIN-код')
    })
    const error = await invokeCommand('authenticate', { userId: 'u1', pin: '1' }).catch((e: unknown) => e)
    expect(error).toBeInstanceOf(LocalizedError)
    expect((error as Error).message).toBe(text('auth.wrong_pin'))
    expect(error).not.toHaveProperty('type')
  })

  it('maps a missing bridge like any failure', async () => {
    vi.stubGlobal('window', {})
    await expect(invokeCommand('logout')).rejects.toThrow(text('errors.internal'))
  })

  it('maps a bridge that throws before answering', async () => {
    const bridge = { invoke: () => { throw new TypeError('port closed') }, framework: vi.fn(), onCloseRequested: vi.fn() }
    vi.stubGlobal('window', { varno: bridge })
    await expect(invokeCommand('logout')).rejects.toThrow(text('errors.internal'))
  })

  it('maps in the language current when the failure arrives, not when the call was sent', async () => {
    let fail: (reason: unknown) => void = () => {}
    installBridge(() => new Promise((_resolve, reject) => (fail = reject)))
    const pending = invokeCommand('get_cashier_permissions').catch((e: unknown) => e)
    setLocale('en', null)
    fail(failure('Unauthorized', 'errors.access_denied'))
    expect(((await pending) as Error).message).toBe('Access denied. Sign in with an authorized user.')
  })
})

describe('invokeRaw', () => {
  it('calls the framework operation and resolves with its answer', async () => {
    const bridge = installBridge(async () => null, async () => '1.1.2')
    await expect(invokeRaw('app.version')).resolves.toBe('1.1.2')
    expect(bridge.framework).toHaveBeenCalledWith('app.version', {})
    expect(bridge.invoke).not.toHaveBeenCalled()
  })

  it('rejects with the framework refusal unmapped', async () => {
    const refusal = 'framework operation `window.maximize` is not allowed'
    installBridge(
      async () => null,
      async () => {
        throw refusal
      },
    )
    await expect(invokeRaw('window.maximize')).rejects.toBe(refusal)
  })

  it('rejects outside the program with the bridge error itself', async () => {
    vi.stubGlobal('window', {})
    await expect(invokeRaw('app.version')).rejects.toBeInstanceOf(BridgeMissingError)
  })
})
