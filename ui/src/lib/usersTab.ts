// The users tab's arithmetic: how long a shift has been open and its opening time in local time, and the
// one PIN rule of the program (what the login keypad can type). No Vue here.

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

const UTC_TEXT = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?(Z|[+-]00:?00)?$/

// Back-end times are UTC whether or not they carry the zone.
export function readUtc(text: string): Date | null {
  const m = UTC_TEXT.exec(text.trim())
  if (!m) return null
  const [, y, mo, d, h, mi, s = '0'] = m
  return new Date(Date.UTC(Number(y), Number(mo) - 1, Number(d), Number(h), Number(mi), Number(s)))
}

const clockFormats = new Map<string, Intl.DateTimeFormat>()

// Two-digit hour and minute in local time ("" when the text is no time).
export function localHourMinute(text: string, locale: string, timeZone?: string): string {
  const when = readUtc(text)
  if (!when) return ''
  const key = `${locale}|${timeZone ?? ''}`
  let format = clockFormats.get(key)
  if (!format) {
    format = new Intl.DateTimeFormat(locale, {
      hour: '2-digit',
      minute: '2-digit',
      hourCycle: 'h23',
      ...(timeZone ? { timeZone } : {}),
    })
    clockFormats.set(key, format)
  }
  return format.format(when)
}
