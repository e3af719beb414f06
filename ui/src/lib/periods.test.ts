import { describe, expect, it } from 'vitest'
import { fromWallClock, type ZoneTable } from './localTime'
import { initialPeriod, presetPeriod } from './periods'
import { ALMATY, UTC, useZone } from './zones.fixture'

// Local wall-clock moments are built in the zone under test, so no case depends on that zone's offset.
type Wall = [year: number, month: number, day: number, hour: number, minute: number]
const local = ([y, m, d, h, min]: Wall) => fromWallClock(y, m, d, h, min)

// A case: the moment, then the report date it falls on (the last day of every period), the first day of
// the week back and the first day of the month. The screen opens on the month so far.
type Case = [name: string, at: Wall, today: string, weekFrom: string, monthFrom: string]

function inZone(name: string, zone: ZoneTable, cases: Case[]) {
  describe(`report periods in ${name}`, () => {
    useZone(zone)

    it.each(cases)('%s', (_name, at, today, weekFrom, monthFrom) => {
      const now = local(at)
      expect(initialPeriod(now)).toEqual({ from: monthFrom, to: today })
      expect(presetPeriod('today', now), 'today').toEqual({ from: today, to: today })
      expect(presetPeriod('week', now), 'week').toEqual({ from: weekFrom, to: today })
      expect(presetPeriod('month', now), 'month').toEqual({ from: monthFrom, to: today })
    })
  })
}

// Almaty lies east of UTC: until its offset has passed after local midnight the UTC date is yesterday, and a
// report day is still the local one.
inZone('Asia/Almaty', ALMATY, [
  ['mid-month afternoon: both calendars agree', [2026, 3, 14, 15, 0], '2026-03-14', '2026-03-07', '2026-03-01'],
  ['just after local midnight: today is the local date, a day ahead of UTC', [2026, 3, 14, 0, 30], '2026-03-14', '2026-03-07', '2026-03-01'],
  ['03:05 on the 17th of December', [2026, 12, 17, 3, 5], '2026-12-17', '2026-12-10', '2026-12-01'],
  ['just after midnight on the first: the month so far is that one day', [2026, 3, 1, 0, 30], '2026-03-01', '2026-02-22', '2026-03-01'],
  ['at midnight itself on the first', [2027, 1, 1, 0, 0], '2027-01-01', '2026-12-25', '2027-01-01'],
  ['late on the last day of the month', [2026, 2, 28, 23, 45], '2026-02-28', '2026-02-21', '2026-02-01'],
  // Seven local days before 00:30 on the 7th at UTC+5 is 00:30 on the 29th at UTC+6 (the 28th in UTC);
  // the web engine's stale UTC+6 would put today at 01:30 but keep the 7th.
  ['a week back across the zone change of 2024', [2024, 3, 7, 0, 30], '2024-03-07', '2024-02-29', '2024-03-01'],
  // At UTC+6 it would already be April.
  ['late on the last day of a month, after the change', [2024, 3, 31, 23, 30], '2024-03-31', '2024-03-24', '2024-03-01'],
  ['a week back across the new year', [2027, 1, 3, 12, 0], '2027-01-03', '2026-12-27', '2027-01-01'],
])

inZone('UTC', UTC, [
  ['just after midnight on the first: local and UTC calendars are one', [2026, 3, 1, 0, 30], '2026-03-01', '2026-02-22', '2026-03-01'],
  ['just before midnight', [2026, 3, 14, 23, 59], '2026-03-14', '2026-03-07', '2026-03-01'],
  ['a week back across a leap day', [2028, 3, 3, 9, 0], '2028-03-03', '2028-02-25', '2028-03-01'],
])
