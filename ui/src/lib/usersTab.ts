// The users tab's arithmetic: which users have a shift open, how long a shift has been open and its
// opening time in local time, and the one PIN rule of the program (what the login keypad can type). No
// Vue here.
import type { Shift } from '../api/types'
import { formatBackendTime, localFormat, readUtc } from './localTime'

// A user's shift as the tab can know it: the logged-in user's own shift with its opening time, another
// user's open shift from the list the login screen's cards show (which names no time), or none.
export type UserShift = { kind: 'none' } | { kind: 'open'; shift: Shift | null }

export function userShift(userId: string, ownShifts: Readonly<Record<string, Shift | null>>, openUserIds: ReadonlySet<string>): UserShift {
  const own = ownShifts[userId] ?? null
  if (own !== null) return { kind: 'open', shift: own }
  return openUserIds.has(userId) ? { kind: 'open', shift: null } : { kind: 'none' }
}

// A PIN is 1 to 6 digits; the commands refuse any other, and the forms say so before sending.
export function pinAccepted(pin: string): boolean {
  return /^[0-9]{1,6}$/.test(pin)
}

// Whole hours and minutes from `openedAt` to `now`, never below zero, as a message key and its values.
export function shiftDuration(openedAt: string, now: Date): { key: string; values: Record<string, number> } {
  const opened = readUtc(openedAt)
  const minutesTotal = opened === null ? 0 : Math.max(0, Math.floor((now.getTime() - opened.getTime()) / 60000))
  const hours = Math.floor(minutesTotal / 60)
  const minutes = minutesTotal % 60
  return hours >= 1
    ? { key: 'shift.duration_hours_minutes', values: { hours, minutes } }
    : { key: 'shift.duration_minutes', values: { minutes } }
}

// Two-digit hour and minute in local time ("" when the text is no time).
export function localHourMinute(text: string, locale: string): string {
  return formatBackendTime(text, localFormat(locale, { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }), '')
}
