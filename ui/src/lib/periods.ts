// The report period of the reports screen and its presets. A report day is the shop's calendar day in the
// system's zone (the back end compares the stored UTC times with the instants of its local midnights), so
// "today" at 03:00 is the date on the shop's own calendar. Every function takes the moment it works from, so
// one reading of the clock gives both ends. The local calendar is the system zone's (localTime), never the
// web engine's.
import { fromWallClock, isoDate, localDateText, localParts } from './localTime'

// "YYYY-MM-DD".
export type PeriodDate = string

export interface ReportPeriod {
  from: PeriodDate
  to: PeriodDate
}

export type PeriodPreset = 'today' | 'week' | 'month'

export const PERIOD_PRESETS: readonly PeriodPreset[] = ['today', 'week', 'month']

// The first day of the moment's month in the local calendar.
export function localMonthStart(now: Date): PeriodDate {
  const { year, month } = localParts(now)
  return isoDate(year, month, 1)
}

// The period a visit starts with: the month so far.
export function initialPeriod(now: Date): ReportPeriod {
  return { from: localMonthStart(now), to: localDateText(now) }
}

// The same local time seven calendar days earlier (a day across a clock change is still one day).
function weekBefore(now: Date): Date {
  const p = localParts(now)
  return fromWallClock(p.year, p.month, p.day - 7, p.hour, p.minute, p.second)
}

export function presetPeriod(preset: PeriodPreset, now: Date): ReportPeriod {
  const to = localDateText(now)
  switch (preset) {
    case 'today':
      return { from: to, to }
    case 'week':
      // Eight dates: the week before and today.
      return { from: localDateText(weekBefore(now)), to }
    case 'month':
      return { from: localMonthStart(now), to }
  }
}

// What figures on screen are to the period that the date fields name: computed for it, computed for an
// earlier period (the dates changed and their answer has not come, or its load failed), or none loaded
// yet. Figures are never shown under dates they were not computed for without saying so.
export type FiguresPeriod = { kind: 'none' } | { kind: 'current' } | { kind: 'earlier'; period: ReportPeriod }

export function figuresPeriod(computedFor: ReportPeriod | null, fields: ReportPeriod): FiguresPeriod {
  if (computedFor === null) return { kind: 'none' }
  if (computedFor.from === fields.from && computedFor.to === fields.to) return { kind: 'current' }
  return { kind: 'earlier', period: { from: computedFor.from, to: computedFor.to } }
}
