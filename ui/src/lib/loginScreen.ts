// The login screen's behaviour without Vue: stages, PIN typing, login, first-PIN set-up, the lockout
// countdown and the wrong-PIN counter. The calls, the timers and the clock are handed in, so the view
// only draws this state and forwards presses, and a test drives every path with scripted answers.
import { errorDetail, errorText } from '../api/invoke'
import type { LoginInfo, User } from '../api/types'
import { classifyLoginFailure } from './loginFailure'
import { isLocked, MAX_PIN_DIGITS, type LoginScreenState } from './loginState'
import { wallClock } from './localTime'
import { startWallTicker, type TickTimers } from './wallTicker'

// The counter is shown against this; the back end locks after every fifth wrong PIN in a row.
export const MAX_ATTEMPTS_SHOWN = 5
export const LOCKOUT_TICK_MS = 1000
export const POS_PATH = '/pos'
// The page's performance mark of the first frame that shows the user cards.
export const LOGIN_CARDS_MARK = 'login-cards-shown'

export interface LoginScreenCalls {
  appVersion(): Promise<string>
  getLoginInfo(): Promise<LoginInfo>
  getUsers(): Promise<User[]>
  getLockoutRemaining(userId: string): Promise<number>
  setupInitialPin(userId: string, newPin: string): Promise<User>
  // The auth store's login: authenticates, then loads the permissions and the user's open shift.
  login(userId: string, pin: string): Promise<void>
  // The auth store's setUser, after a first PIN was set (the back end has logged the user in).
  setUser(user: User): void
  navigate(path: string): unknown
}

export interface LoginScreenTimers extends TickTimers {
  setInterval(callback: () => void, ms: number): unknown
  clearInterval(handle: unknown): void
  now(): Date
}

export interface LoginScreenDeps {
  calls: LoginScreenCalls
  timers: LoginScreenTimers
  translate(key: string, values?: Record<string, unknown>): string
}

export interface LoginScreen {
  readonly state: LoginScreenState
  start(): Promise<void>
  selectUser(user: User): void
  back(): void
  typeDigit(digit: string): void
  backspace(): void
  clearPin(): void
  login(): Promise<void>
  submitSetup(): Promise<void>
  // The action button and Enter: login on the PIN stage, the current set-up step on the set-up stage.
  submit(): Promise<void>
  // A key of the window; answers whether the screen used it.
  handleKey(key: string): boolean
  dispose(): void
}

// `state` may be a reactive proxy of the view: every change goes through it.
export function createLoginScreen(deps: LoginScreenDeps, state: LoginScreenState): LoginScreen {
  const { calls, timers, translate } = deps
  let countdown: unknown = null
  let stopClock: (() => void) | null = null
  let disposed = false

  // Every message replaces the one before, and its detail with it.
  function say(text: string, detail = ''): void {
    state.message = text
    state.messageDetail = detail
  }
  // Moves on with every card chosen and every return to the list, so that an answer that arrives for a
  // card no longer shown (a lockout query, a failed login) is dropped.
  let selection = 0

  function stopCountdown(): void {
    if (countdown !== null) timers.clearInterval(countdown)
    countdown = null
  }

  function startCountdown(seconds: number): void {
    stopCountdown()
    state.pin = ''
    state.lockoutSeconds = seconds
    say(translate('auth.locked_out', { secs: seconds }))
    countdown = timers.setInterval(() => {
      state.lockoutSeconds -= 1
      if (state.lockoutSeconds <= 0) {
        state.lockoutSeconds = 0
        say('')
        stopCountdown()
      } else {
        say(translate('auth.locked_out', { secs: state.lockoutSeconds }))
      }
    }, LOCKOUT_TICK_MS)
  }

  function resetEntry(): void {
    state.pin = ''
    say('')
    stopCountdown()
    state.lockoutSeconds = 0
    state.failedAttempts = 0
  }

  async function start(): Promise<void> {
    stopClock = startWallTicker({
      now: () => timers.now().getTime(),
      toWall: (ms) => wallClock(new Date(ms)).getTime(),
      timers,
      onTick: (ms) => {
        state.now = new Date(ms)
      },
    })
    try {
      const version = await calls.appVersion()
      if (!disposed && typeof version === 'string' && version !== '') state.versionText = version
    } catch {
      // The footer keeps its dash.
    }
    if (disposed) return
    // Both asked at once: the cards wait for the users only, never for the store's card as well.
    const infoCall = calls.getLoginInfo()
    const usersCall = calls.getUsers()
    // Its failure is read below, after the login info's; until then it is no unhandled rejection.
    usersCall.catch(() => undefined)
    state.listLoading = true
    try {
      const info = await infoCall
      if (disposed) return
      const name = info.storeName ?? ''
      state.storeCard = name.trim() === '' ? null : { name, address: info.storeAddress ?? '' }
      state.openShiftUserIds = new Set(info.openShiftUserIds ?? [])
    } catch {
      // Without it there is no store card and no shift dots; logging in works all the same.
    }
    if (disposed) return
    try {
      const users = await usersCall
      if (disposed) return
      state.users = Array.isArray(users) ? users : []
      state.listFailed = false
    } catch {
      if (disposed) return
      state.users = []
      state.listFailed = true
    } finally {
      state.listLoading = false
    }
  }

  function selectUser(user: User): void {
    selection += 1
    state.selectedUser = user
    resetEntry()
    if (user.needs_pin_setup) {
      state.firstPin = ''
      state.setupStep = 'enter'
      state.stage = 'setup'
      return
    }
    state.stage = 'pin'
    askLockout(user.id)
  }

  // A lockout under way (on opening the PIN stage, and after a wrong PIN, which may have begun one) shows
  // its countdown at once.
  function askLockout(userId: string): void {
    const asked = selection
    calls.getLockoutRemaining(userId).then(
      (seconds) => {
        if (disposed || asked !== selection) return
        if (typeof seconds === 'number' && seconds > 0) startCountdown(Math.floor(seconds))
      },
      () => {
        // The PIN stage stays unlocked; the back end still refuses a login during a lockout.
      },
    )
  }

  function back(): void {
    selection += 1
    state.stage = 'select'
    state.selectedUser = null
    state.firstPin = ''
    state.setupStep = 'enter'
    resetEntry()
  }

  function typeDigit(digit: string): void {
    if (!/^[0-9]$/.test(digit) || isLocked(state) || state.pin.length >= MAX_PIN_DIGITS) return
    state.pin += digit
    say('')
  }

  function backspace(): void {
    if (isLocked(state)) return
    state.pin = state.pin.slice(0, -1)
    say('')
  }

  function clearPin(): void {
    if (isLocked(state)) return
    state.pin = ''
    say('')
  }

  async function login(): Promise<void> {
    const user = state.selectedUser
    if (user === null || state.pin === '' || isLocked(state) || state.submitting) return
    const asked = selection
    state.submitting = true
    say('')
    try {
      await calls.login(user.id, state.pin)
    } catch (failure) {
      state.submitting = false
      if (!disposed && asked === selection) loginFailed(failure, user.id)
      return
    }
    if (disposed) return
    stopCountdown()
    state.lockoutSeconds = 0
    state.failedAttempts = 0
    await leaveForPos()
  }

  function loginFailed(failure: unknown, userId: string): void {
    const reading = classifyLoginFailure(failure)
    if (reading.kind === 'lockout') {
      startCountdown(reading.seconds)
      return
    }
    if (reading.kind === 'unavailable') {
      say(reading.text === '' ? translate('auth.login_error') : reading.text, reading.detail)
    } else {
      state.failedAttempts += 1
      say(translate('auth.wrong_pin_attempt', { count: state.failedAttempts, max: MAX_ATTEMPTS_SHOWN }))
      askLockout(userId)
    }
    state.pin = ''
  }

  async function leaveForPos(): Promise<void> {
    try {
      await calls.navigate(POS_PATH)
    } finally {
      state.submitting = false
    }
  }

  async function submitSetup(): Promise<void> {
    const user = state.selectedUser
    if (user === null || state.pin === '' || state.submitting) return
    if (state.setupStep === 'enter') {
      state.firstPin = state.pin
      state.pin = ''
      say('')
      state.setupStep = 'confirm'
      return
    }
    if (state.pin !== state.firstPin) {
      say(translate('auth.pin_mismatch'))
      state.pin = ''
      state.firstPin = ''
      state.setupStep = 'enter'
      return
    }
    const asked = selection
    state.submitting = true
    say('')
    let answered: User
    try {
      answered = await calls.setupInitialPin(user.id, state.pin)
    } catch (failure) {
      state.submitting = false
      if (disposed || asked !== selection) return
      const text = errorText(failure)
      say(text === '' ? translate('auth.login_error') : text, errorDetail(failure))
      state.pin = ''
      state.firstPin = ''
      state.setupStep = 'enter'
      return
    }
    if (disposed) return
    calls.setUser(answered)
    await leaveForPos()
  }

  function submit(): Promise<void> {
    if (state.stage === 'pin') return login()
    if (state.stage === 'setup') return submitSetup()
    return Promise.resolve()
  }

  function handleKey(key: string): boolean {
    if (state.stage === 'select') return false
    if (/^[0-9]$/.test(key)) typeDigit(key)
    else if (key === 'Backspace') backspace()
    else if (key === 'Escape') clearPin()
    else if (key === 'Enter') void submit()
    else return false
    return true
  }

  function dispose(): void {
    disposed = true
    stopCountdown()
    stopClock?.()
    stopClock = null
  }

  return {
    state,
    start,
    selectUser,
    back,
    typeDigit,
    backspace,
    clearPin,
    login,
    submitSetup,
    submit,
    handleKey,
    dispose,
  }
}
