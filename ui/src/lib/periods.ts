// The report period of the reports screen and its presets. Report days are UTC dates (the back end
// compares them with the UTC creation dates), while a month begins on the first of the local calendar's
// month. Every function takes the moment it works from, so one reading of the clock gives both ends. The
// local calendar is the system zone's (localTime), never the web engine's.
import { fromWallClock, localParts } from './localTime'

// "YYYY-MM-DD".
export type PeriodDate = string

export interface ReportPeriod {
  from: PeriodDate
  to: PeriodDate
}

export type PeriodPreset = 'today' | 'week' | 'month'

export const PERIOD_PRESETS: readonly PeriodPreset[] = ['today', 'week', 'month']

const pad = (n: number, width = 2) => String(n).padStart(width, '0')

// The UTC date of a moment: the first ten characters of its ISO time.
export function utcDate(now: Date): PeriodDate {
  return now.toISOString().slice(0, 10)
}

// The first day of the moment's month in the local calendar.
export function localMonthStart(now: Date): PeriodDate {
  const { year, month } = localParts(now)
  return `${pad(year, 4)}-${pad(month)}-01`
}

// The period a visit starts with. East of UTC, just after local midnight on the first of a month, the
// local month start lies after the UTC date; the report commands then refuse the period, and the screen
// shows their refusal.
export function initialPeriod(now: Date): ReportPeriod {
  return { from: localMonthStart(now), to: utcDate(now) }
}

// The same local time seven calendar days earlier (a day across a clock change is still one day).
function weekBefore(now: Date): Date {
  const p = localParts(now)
  return fromWallClock(p.year, p.month, p.day - 7, p.hour, p.minute, p.second)
}

export function presetPeriod(preset: PeriodPreset, now: Date): ReportPeriod {
  const to = utcDate(now)
  switch (preset) {
    case 'today':
      return { from: to, to }
    case 'week':
      // Eight dates: the week before and today.
      return { from: utcDate(weekBefore(now)), to }
    case 'month':
      return { from: localMonthStart(now), to }
  }
}
