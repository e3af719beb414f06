// The users tab's arithmetic: how long a shift has been open and its opening time in local time, and the
// one PIN rule of the program (what the login keypad can type). No Vue here.
import { formatBackendTime, localFormat, readUtc } from './localTime'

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
