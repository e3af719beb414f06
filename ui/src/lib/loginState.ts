// What the login screen shows, as plain data: the stage, the PIN being typed, the user list, the store
// card, the lockout and the wrong-PIN counter, with the few things the view derives from them.
import type { User } from '../api/types'

export const MAX_PIN_DIGITS = 6
export const NO_VERSION = '–'

export type Stage = 'select' | 'pin' | 'setup'
export type SetupStep = 'enter' | 'confirm'

export interface StoreCard {
  name: string
  address: string
}

export interface LoginScreenState {
  stage: Stage
  setupStep: SetupStep
  firstPin: string
  users: User[]
  listLoading: boolean
  // The user list could not be read: the selection stage says so under its hint.
  listFailed: boolean
  selectedUser: User | null
  pin: string
  // Shown under the PIN boxes; "" for none.
  message: string
  // Under the message, the back end's sentence when a refusal names a file, a folder, a disk or a table.
  messageDetail: string
  submitting: boolean
  lockoutSeconds: number
  failedAttempts: number
  openShiftUserIds: ReadonlySet<string>
  storeCard: StoreCard | null
  versionText: string
  now: Date
}

export function initialLoginState(now: Date): LoginScreenState {
  return {
    stage: 'select',
    setupStep: 'enter',
    firstPin: '',
    users: [],
    listLoading: false,
    listFailed: false,
    selectedUser: null,
    pin: '',
    message: '',
    messageDetail: '',
    submitting: false,
    lockoutSeconds: 0,
    failedAttempts: 0,
    openShiftUserIds: new Set(),
    storeCard: null,
    versionText: NO_VERSION,
    now,
  }
}

export function isLocked(state: LoginScreenState): boolean {
  return state.lockoutSeconds > 0
}

// The action button: on the PIN stage it also waits out a lockout; the set-up stage is never locked.
export function canSubmit(state: LoginScreenState): boolean {
  if (state.pin === '' || state.submitting) return false
  return state.stage === 'setup' || (state.stage === 'pin' && !isLocked(state))
}

export function keysDisabled(state: LoginScreenState): boolean {
  return state.stage === 'pin' && isLocked(state)
}

// The avatar's letter: the name's first character (a whole code point) in upper case.
export function initialOf(name: string): string {
  const first = Array.from(name)[0]
  return first === undefined ? '' : first.toUpperCase()
}
