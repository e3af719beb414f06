// The login screen's behaviour over scripted calls and a hand-driven clock: start-up, choosing a card,
// typing, the wrong-PIN counter and the lockout countdown, which failures count as wrong attempts, and the
// first-PIN set-up. Rejections are built as the command wrapper builds them from the back end's answers.
import { describe, expect, it, vi } from 'vitest'
import { BridgeMissingError, LocalizedError, toLocalizedError } from '../api/invoke'
import type { LoginInfo, User } from '../api/types'
import { translate } from '../i18n'
import { clockFormatsFor, formatClock } from './loginClock'
import { classifyLoginFailure, lockoutSecondsOf } from './loginFailure'
import { createLoginScreen, type LoginScreenCalls } from './loginScreen'
import { canSubmit, initialLoginState, initialOf, keysDisabled } from './loginState'
import { fromWallClock } from './localTime'
import { inZone } from './zones.fixture'

const owner: User = { id: 'U1', name: 'Владелец', role: 'owner', created_at: '2026-01-01T00:00:00Z', needs_pin_setup: true }
const cashier: User = { id: 'U2', name: 'Айгуль', role: 'cashier', created_at: '2026-01-02T00:00:00Z', needs_pin_setup: false }
const wrongPin = () => toLocalizedError({ type: 'Validation', message: 'Неверный PIN-код' })
const lockout = (text: string) => toLocalizedError({ type: 'Validation', message: text })

// Intervals and timeouts that run only when the test moves the clock on.
function manualTimers(start = 0) {
  let now = start
  let nextId = 1
  // A timeout is a timer of no period: it runs once.
  const running = new Map<number, { callback: () => void; ms: number | null; due: number }>()
  const add = (callback: () => void, ms: number, period: number | null) => {
    const id = nextId++
    running.set(id, { callback, ms: period, due: now + ms })
    return id
  }
  return {
    setInterval: (callback: () => void, ms: number): unknown => add(callback, ms, ms),
    setTimeout: (callback: () => void, ms: number): unknown => add(callback, ms, null),
    clearInterval(handle: unknown) {
      running.delete(handle as number)
    },
    clearTimeout(handle: unknown) {
      running.delete(handle as number)
    },
    now: () => new Date(now),
    advance(ms: number) {
      const end = now + ms
      for (;;) {
        let first: [number, { callback: () => void; ms: number | null; due: number }] | undefined
        for (const entry of running) if (!first || entry[1].due < first[1].due) first = entry
        if (!first || first[1].due > end) break
        now = first[1].due
        if (first[1].ms === null) running.delete(first[0])
        else first[1].due += first[1].ms
        first[1].callback()
      }
      now = end
    },
    // The periods of the running intervals.
    periods: () => [...running.values()].flatMap((t) => (t.ms === null ? [] : [t.ms])).sort((a, b) => a - b),
    timeouts: () => [...running.values()].filter((t) => t.ms === null).length,
  }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

function deferred<T>() {
  let resolve!: (value: T) => void
  let reject!: (reason: unknown) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

function setup(overrides: Partial<LoginScreenCalls> = {}, start = 0) {
  const timers = manualTimers(start)
  const calls = {
    appVersion: vi.fn<LoginScreenCalls['appVersion']>(async () => '1.1.2'),
    getLoginInfo: vi.fn<LoginScreenCalls['getLoginInfo']>(async () => ({
      storeName: 'Магазин «Береке»',
      storeAddress: 'Алматы',
      openShiftUserIds: ['U2'],
    })),
    getUsers: vi.fn<LoginScreenCalls['getUsers']>(async () => [owner, cashier]),
    getLockoutRemaining: vi.fn<LoginScreenCalls['getLockoutRemaining']>(async () => 0),
    setupInitialPin: vi.fn<LoginScreenCalls['setupInitialPin']>(async (userId) => ({ ...owner, id: userId, needs_pin_setup: false })),
    login: vi.fn<LoginScreenCalls['login']>(async () => {}),
    setUser: vi.fn<LoginScreenCalls['setUser']>(),
    navigate: vi.fn<LoginScreenCalls['navigate']>(async () => {}),
  }
  for (const [name, body] of Object.entries(overrides)) {
    ;(calls[name as keyof LoginScreenCalls] as ReturnType<typeof vi.fn>).mockImplementation(body as never)
  }
  const screen = createLoginScreen({ calls, timers, translate }, initialLoginState(timers.now()))
  const type = (digits: string) => [...digits].forEach((d) => screen.typeDigit(d))
  return { screen, state: screen.state, calls, timers, type }
}

// A cashier's PIN stage, with the lockout query answered.
async function atPinStage(overrides: Partial<LoginScreenCalls> = {}) {
  const t = setup(overrides)
  t.screen.selectUser(cashier)
  await settle()
  return t
}

const wrongText = (count: number) => `Неверный PIN-код · ${count} / 5`
const lockedText = (secs: number) => `Слишком много попыток. Повторите через ${secs} с.`

describe('start', () => {
  it('asks for the version, then the login info and the users at once, and fills the rail and the cards', async () => {
    const order: string[] = []
    const info = deferred<LoginInfo>()
    const users = deferred<User[]>()
    const t = setup({
      appVersion: async () => (order.push('version'), '1.1.2'),
      getLoginInfo: () => (order.push('info'), info.promise),
      getUsers: () => (order.push('users'), users.promise),
    })
    expect(t.state.versionText).toBe('–')
    const started = t.screen.start()
    await settle()
    // The users are asked before the login info is answered.
    expect(order).toEqual(['version', 'info', 'users'])
    expect(t.state.listLoading).toBe(true)
    users.resolve([owner, cashier])
    info.resolve({ storeName: 'Береке', storeAddress: '', openShiftUserIds: ['U2'] })
    await started
    expect(t.state).toMatchObject({ versionText: '1.1.2', listLoading: false, listFailed: false, users: [owner, cashier] })
    expect(t.state.storeCard).toEqual({ name: 'Береке', address: '' })
    expect([...t.state.openShiftUserIds]).toEqual(['U2'])
  })

  it.each([
    ['the version query fails', { appVersion: async () => Promise.reject(new BridgeMissingError()) }, { versionText: '–', users: [owner, cashier] }],
    ['the login info fails', { getLoginInfo: async () => Promise.reject(wrongPin()) }, { storeCard: null, users: [owner, cashier] }],
    [
      'the store has no name',
      { getLoginInfo: async () => ({ storeName: '  ', storeAddress: 'Алматы', openShiftUserIds: [] }) },
      { storeCard: null, users: [owner, cashier] },
    ],
    ['the users cannot be read', { getUsers: async () => Promise.reject(wrongPin()) }, { users: [], listFailed: true }],
  ])('goes on when %s', async (_name, overrides, expected) => {
    const t = setup(overrides as Partial<LoginScreenCalls>)
    await t.screen.start()
    expect(t.state).toMatchObject({ listLoading: false, ...expected })
  })

  it('refreshes the clock on the wall clock’s :00 and :30 and stops every timer when disposed', async () => {
    // Started 10 s into a minute: the next refresh is at its half, then on the next minute.
    const t = setup({}, Date.UTC(2026, 2, 2, 8, 15, 10))
    await t.screen.start()
    expect(t.state.now.getTime()).toBe(Date.UTC(2026, 2, 2, 8, 15, 10))
    t.timers.advance(19_999)
    expect(t.state.now.getTime()).toBe(Date.UTC(2026, 2, 2, 8, 15, 10))
    t.timers.advance(1)
    expect(t.state.now.getTime()).toBe(Date.UTC(2026, 2, 2, 8, 15, 30))
    t.timers.advance(30_000)
    expect(t.state.now.getTime()).toBe(Date.UTC(2026, 2, 2, 8, 16, 0))
    t.screen.selectUser(cashier)
    await settle()
    t.type('1')
    t.calls.login.mockRejectedValueOnce(lockout('TOO_MANY_ATTEMPTS:20'))
    await t.screen.login()
    expect([t.timers.periods(), t.timers.timeouts()]).toEqual([[1000], 1])
    t.screen.dispose()
    expect([t.timers.periods(), t.timers.timeouts()]).toEqual([[], 0])
  })

  it('changes nothing with answers that arrive after it was disposed', async () => {
    const users = deferred<User[]>()
    const t = setup({ getUsers: () => users.promise })
    const started = t.screen.start()
    await settle()
    t.screen.dispose()
    users.resolve([owner])
    await started
    expect(t.state.users).toEqual([])
  })
})

describe('choosing a card', () => {
  it('opens the PIN stage for a user with a PIN and asks for a running lockout', async () => {
    const t = await atPinStage()
    expect(t.state).toMatchObject({ stage: 'pin', selectedUser: cashier, lockoutSeconds: 0, message: '' })
    expect(t.calls.getLockoutRemaining).toHaveBeenCalledWith('U2')
  })

  it('opens the set-up for a user without a PIN, without asking for a lockout', () => {
    const t = setup()
    t.screen.selectUser(owner)
    expect(t.state).toMatchObject({ stage: 'setup', setupStep: 'enter', firstPin: '' })
    expect(t.calls.getLockoutRemaining).not.toHaveBeenCalled()
  })

  it('shows a lockout still running at once, with the keys and the button disabled', async () => {
    const t = await atPinStage({ getLockoutRemaining: async () => 12 })
    expect(t.state).toMatchObject({ lockoutSeconds: 12, message: lockedText(12) })
    expect(keysDisabled(t.state)).toBe(true)
    t.type('12')
    expect(t.state.pin).toBe('')
    t.timers.advance(12_000)
    expect(t.state).toMatchObject({ lockoutSeconds: 0, message: '' })
    t.type('12')
    expect(canSubmit(t.state)).toBe(true)
  })

  it('opens unlocked when the lockout cannot be asked', async () => {
    const t = await atPinStage({ getLockoutRemaining: async () => Promise.reject(new BridgeMissingError()) })
    expect(t.state).toMatchObject({ stage: 'pin', lockoutSeconds: 0, message: '' })
  })

  it('drops the lockout answer of a card that is no longer shown', async () => {
    const late = deferred<number>()
    const t = setup({ getLockoutRemaining: () => late.promise })
    t.screen.selectUser(cashier)
    t.screen.back()
    t.screen.selectUser(owner)
    late.resolve(40)
    await settle()
    expect(t.state).toMatchObject({ stage: 'setup', lockoutSeconds: 0, message: '' })
  })

  it('starts afresh on another card: counter, countdown, PIN and message', async () => {
    const t = await atPinStage()
    t.type('9')
    t.calls.login.mockRejectedValueOnce(lockout('TOO_MANY_ATTEMPTS:30'))
    await t.screen.login()
    t.screen.back()
    expect(t.state).toMatchObject({ stage: 'select', selectedUser: null, lockoutSeconds: 0, failedAttempts: 0, message: '', pin: '' })
    expect(t.timers.periods()).toEqual([])
  })
})

describe('typing', () => {
  it('takes six digits and ignores the seventh', async () => {
    const t = await atPinStage()
    t.type('1234567')
    expect(t.state.pin).toBe('123456')
  })

  it.each([
    ['Backspace removes the last digit', ['1', '2', 'Backspace'], '1'],
    ['Escape clears the PIN', ['1', '2', 'Escape'], ''],
    ['other keys do nothing', ['1', 'a', ' ', 'F5', '٣'], '1'],
  ])('%s', async (_name, keys, pin) => {
    const t = await atPinStage()
    for (const key of keys) t.screen.handleKey(key)
    expect(t.state.pin).toBe(pin)
  })

  it('leaves the keys alone on the selection stage', () => {
    const t = setup()
    expect(['1', 'Enter', 'Escape', 'Backspace'].map((k) => t.screen.handleKey(k))).toEqual([false, false, false, false])
    expect(t.state.pin).toBe('')
  })

  it('clears the message when typing goes on', async () => {
    const t = await atPinStage()
    t.type('1')
    t.calls.login.mockRejectedValueOnce(wrongPin())
    await t.screen.login()
    expect(t.state.message).toBe(wrongText(1))
    t.type('2')
    expect(t.state).toMatchObject({ pin: '2', message: '' })
  })

  it('ignores digits, backspace, clear and Enter while locked', async () => {
    const t = await atPinStage({ getLockoutRemaining: async () => 5 })
    for (const key of ['1', 'Backspace', 'Escape', 'Enter']) t.screen.handleKey(key)
    t.screen.typeDigit('2')
    t.screen.backspace()
    t.screen.clearPin()
    await t.screen.login()
    expect(t.state).toMatchObject({ pin: '', message: lockedText(5) })
    expect(t.calls.login).not.toHaveBeenCalled()
  })

  it('sends nothing for Enter with an empty PIN', async () => {
    const t = await atPinStage()
    t.screen.handleKey('Enter')
    await settle()
    expect(t.calls.login).not.toHaveBeenCalled()
  })
})

describe('login', () => {
  it('logs in with the PIN typed and goes to the sales screen', async () => {
    const t = await atPinStage()
    t.type('1234')
    t.screen.handleKey('Enter')
    await settle()
    expect(t.calls.login).toHaveBeenCalledWith('U2', '1234')
    expect(t.calls.navigate).toHaveBeenCalledWith('/pos')
    expect(t.state.submitting).toBe(false)
  })

  it('sends one login while one runs, and keeps the button disabled meanwhile', async () => {
    const answer = deferred<void>()
    const t = await atPinStage({ login: vi.fn(() => answer.promise) })
    t.type('1234')
    const first = t.screen.submit()
    expect(canSubmit(t.state)).toBe(false)
    await t.screen.submit()
    answer.resolve()
    await first
    expect(t.calls.login).toHaveBeenCalledTimes(1)
  })

  it('counts 1 / 5 to 5 / 5, locks for the answer that follows, and counts 6 / 5 once it ran out', async () => {
    const t = await atPinStage()
    for (let n = 1; n <= 5; n++) {
      t.type('0000')
      t.calls.login.mockRejectedValueOnce(wrongPin())
      await t.screen.login()
      expect(t.state).toMatchObject({ failedAttempts: n, message: wrongText(n), pin: '' })
    }
    t.type('0000')
    t.calls.login.mockRejectedValueOnce(lockout('TOO_MANY_ATTEMPTS:30'))
    await t.screen.login()
    expect(t.state).toMatchObject({ failedAttempts: 5, lockoutSeconds: 30, message: lockedText(30), pin: '' })
    t.timers.advance(30_000)
    expect(t.state).toMatchObject({ lockoutSeconds: 0, message: '' })
    t.type('0000')
    t.calls.login.mockRejectedValueOnce(wrongPin())
    await t.screen.login()
    expect(t.state.message).toBe(wrongText(6))
  })

  it('asks for a lockout after each wrong PIN and shows the countdown at once when that one began it', async () => {
    let lockedFor = 0
    const t = await atPinStage({ getLockoutRemaining: async () => lockedFor })
    for (let n = 1; n <= 5; n++) {
      if (n === 5) lockedFor = 30
      t.type('0000')
      t.calls.login.mockRejectedValueOnce(wrongPin())
      await t.screen.login()
      await settle()
      if (n < 5) expect(t.state.message).toBe(wrongText(n))
    }
    expect(t.state).toMatchObject({ failedAttempts: 5, lockoutSeconds: 30, message: lockedText(30), pin: '' })
    expect(t.calls.getLockoutRemaining).toHaveBeenCalledTimes(6)
  })

  it('counts a lockout answer down each second, ends it at 0 and lets typing work again', async () => {
    const t = await atPinStage()
    t.type('1111')
    t.calls.login.mockRejectedValueOnce(lockout('TOO_MANY_ATTEMPTS:45'))
    await t.screen.login()
    expect(t.state).toMatchObject({ lockoutSeconds: 45, message: lockedText(45) })
    t.timers.advance(1000)
    expect(t.state).toMatchObject({ lockoutSeconds: 44, message: lockedText(44) })
    t.timers.advance(43_000)
    expect(t.state).toMatchObject({ lockoutSeconds: 1, message: lockedText(1) })
    expect(keysDisabled(t.state)).toBe(true)
    t.timers.advance(1000)
    expect(t.state).toMatchObject({ lockoutSeconds: 0, message: '' })
    expect(t.timers.periods()).toEqual([])
    t.type('7')
    expect(t.state.pin).toBe('7')
    expect(keysDisabled(t.state)).toBe(false)
  })

  it('replaces a running countdown with a new one', async () => {
    const t = await atPinStage({ getLockoutRemaining: async () => 3 })
    t.timers.advance(3000)
    t.type('1')
    t.calls.login.mockRejectedValueOnce(lockout('TOO_MANY_ATTEMPTS:10'))
    await t.screen.login()
    t.timers.advance(1000)
    expect(t.state.lockoutSeconds).toBe(9)
    expect(t.timers.periods()).toEqual([1000])
  })

  it.each([
    ['45 after the colon', 'TOO_MANY_ATTEMPTS:45', 45],
    ['the number after the last colon', 'TOO_MANY_ATTEMPTS:x:12', 12],
    ['nothing after the colon', 'TOO_MANY_ATTEMPTS:', 30],
    ['a word after the colon', 'TOO_MANY_ATTEMPTS:soon', 30],
    ['a fraction after the colon', 'TOO_MANY_ATTEMPTS:4.5', 30],
    ['a number beyond the safe integers', `TOO_MANY_ATTEMPTS:${'9'.repeat(20)}`, 30],
  ])('reads the lockout seconds from %s', (_name, text, seconds) => {
    expect(lockoutSecondsOf(text)).toBe(seconds)
    expect(classifyLoginFailure(lockout(text))).toEqual({ kind: 'lockout', seconds })
  })

  // An answer about the PIN or the user counts as a wrong attempt; a failure of the system does not,
  // and shows its own message (the PIN may have been right), with the back end's sentence under it when
  // that names what failed (the full disk's folder), until the next key.
  it.each<[string, unknown, string | null, string?]>([
    ['a wrong PIN', { type: 'Validation', message: 'Неверный PIN-код' }, null],
    ['a user without a PIN', { type: 'Validation', message: 'PIN_SETUP_REQUIRED' }, null],
    ['a user that no longer exists', { type: 'NotFound', message: 'user U2' }, null],
    ['any other Validation answer', { type: 'Validation', message: 'PIN-код должен содержать от 1 до 6 цифр' }, null],
    ['a busy database', { type: 'Database', message: 'error returned from database: (code: 5) database is locked' }, 'Ошибка базы данных. Повторите попытку.'],
    ['an Internal error', { type: 'Internal', message: 'connection pool exhausted' }, 'Не удалось выполнить операцию. Повторите попытку.'],
    [
      'a full disk',
      { type: 'Database', message: 'Диск заполнен: в папке /home/a/kz.varno.pos не осталось свободного места (error returned from database: (code: 13) database or disk is full)', detail: 'Диск заполнен: в папке /home/a/kz.varno.pos не осталось свободного места (error returned from database: (code: 13) database or disk is full)' },
      'Диск заполнен: записать данные некуда. Освободите место на диске и повторите.',
      'Диск заполнен: в папке /home/a/kz.varno.pos не осталось свободного места (error returned from database: (code: 13) database or disk is full)',
    ],
    ['the missing bridge', new BridgeMissingError(), 'Не удалось выполнить операцию. Повторите попытку.'],
  ])('after %s', async (_name, answer, ownText, detail = '') => {
    const t = await atPinStage()
    t.type('1234')
    t.calls.login.mockRejectedValueOnce(toLocalizedError(answer))
    await t.screen.login()
    if (ownText === null) {
      expect(t.state).toMatchObject({ failedAttempts: 1, message: wrongText(1) })
    } else {
      expect(t.state).toMatchObject({ failedAttempts: 0, message: ownText })
    }
    expect(t.state).toMatchObject({ messageDetail: detail, pin: '', lockoutSeconds: 0, submitting: false })
    t.type('1')
    expect(t.state).toMatchObject({ message: '', messageDetail: '' })
  })

  it('does not count an error raised in the page itself', async () => {
    const t = await atPinStage()
    t.type('1234')
    t.calls.login.mockRejectedValueOnce(new TypeError("Cannot read properties of undefined (reading 'id')"))
    await t.screen.login()
    expect(t.state).toMatchObject({ failedAttempts: 0, message: 'Не удалось выполнить операцию. Повторите попытку.' })
  })

  it('drops the failure of a login for a card that was left meanwhile', async () => {
    const answer = deferred<void>()
    const t = await atPinStage({ login: vi.fn(() => answer.promise) })
    t.type('1234')
    const running = t.screen.login()
    t.screen.back()
    t.screen.selectUser(cashier)
    answer.reject(wrongPin())
    await running
    expect(t.state).toMatchObject({ stage: 'pin', failedAttempts: 0, message: '', submitting: false })
  })
})

describe('first PIN set-up', () => {
  async function atSetup(overrides: Partial<LoginScreenCalls> = {}) {
    const t = setup(overrides)
    t.screen.selectUser({ ...cashier, needs_pin_setup: true })
    return t
  }

  it('shows a mismatch for 1234 then 1243 and starts again with both entries cleared', async () => {
    const t = await atSetup()
    t.type('1234')
    await t.screen.submit()
    expect(t.state).toMatchObject({ setupStep: 'confirm', firstPin: '1234', pin: '', message: '' })
    t.type('1243')
    await t.screen.submit()
    expect(t.state).toMatchObject({ setupStep: 'enter', firstPin: '', pin: '', message: 'PIN-коды не совпадают. Попробуйте снова.' })
    expect(t.calls.setupInitialPin).not.toHaveBeenCalled()
  })

  it('sets the one-digit PIN 7 typed twice, marks the user logged in and goes to the sales screen', async () => {
    const t = await atSetup()
    t.type('7')
    t.screen.handleKey('Enter')
    t.type('7')
    t.screen.handleKey('Enter')
    await settle()
    expect(t.calls.setupInitialPin).toHaveBeenCalledWith('U2', '7')
    expect(t.calls.setUser).toHaveBeenCalledWith({ ...owner, id: 'U2', needs_pin_setup: false })
    expect(t.calls.navigate).toHaveBeenCalledWith('/pos')
    expect(t.calls.setUser.mock.invocationCallOrder[0]).toBeLessThan(t.calls.navigate.mock.invocationCallOrder[0])
  })

  it.each([
    ['the refusal as the wrapper words it', toLocalizedError({ type: 'Validation', message: 'PIN уже установлен — используйте смену PIN' }), 'Проверьте введённые данные.'],
    ['the login error for an empty text', new LocalizedError('', null), 'Ошибка входа. Попробуйте ещё раз.'],
  ])('shows %s when the set-up fails, and starts again', async (_name, failure, message) => {
    const t = await atSetup({ setupInitialPin: async () => Promise.reject(failure) })
    t.type('55')
    await t.screen.submit()
    t.type('55')
    await t.screen.submit()
    expect(t.state).toMatchObject({ stage: 'setup', setupStep: 'enter', firstPin: '', pin: '', message, submitting: false })
    expect(t.calls.setUser).not.toHaveBeenCalled()
  })

  it('keeps its keys working and never waits for a lockout', async () => {
    const t = await atSetup()
    expect(keysDisabled(t.state)).toBe(false)
    t.type('12')
    expect(canSubmit(t.state)).toBe(true)
  })
})

describe('display helpers', () => {
  it.each([
    ['a Cyrillic name', 'айгуль', 'А'],
    ['a Kazakh letter', 'әлия', 'Ә'],
    ['a letter outside the basic plane', '𐐨x', '𐐀'],
    ['an empty name', '', ''],
  ])('takes the initial of %s', (_name, name, letter) => {
    expect(initialOf(name)).toBe(letter)
  })

  it('formats the date and a 24-hour time joined by a middle dot', () => {
    const evening = fromWallClock(2026, 3, 5, 21, 7)
    expect(formatClock(evening, 'en')).toMatch(/^Mar 5, 2026 · 21:07$/)
    expect(formatClock(fromWallClock(2026, 3, 5, 9, 5), 'ru')).toMatch(/ · 09:05$/)
  })

  it('shows the clock by the system zone, not the web engine’s', () => {
    // 15:11 UTC is 20:11 in Almaty since 2024; the engine's stale data would say 21:11.
    expect(inZone('Asia/Almaty', () => formatClock(new Date(Date.UTC(2026, 11, 16, 15, 11)), 'ru'))).toMatch(/ · 20:11$/)
  })

  it('formats Kazakh as kk-KZ, an unknown language as Russian, and builds each language once', () => {
    expect(clockFormatsFor('kk').date.resolvedOptions().locale).toBe('kk-KZ')
    expect(clockFormatsFor('de')).toBe(clockFormatsFor('ru'))
    expect(clockFormatsFor('kk')).toBe(clockFormatsFor('kk'))
  })
})
