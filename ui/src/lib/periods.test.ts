import { describe, expect, it } from 'vitest'
import { fromWallClock, type ZoneTable } from './localTime'
import { initialPeriod, presetPeriod, type PeriodPreset, type ReportPeriod } from './periods'
import { ALMATY, UTC, useZone } from './zones.fixture'

// Local wall-clock moments are built in the zone under test, so no case depends on that zone's offset.
type Wall = [year: number, month: number, day: number, hour: number, minute: number]
const local = ([y, m, d, h, min]: Wall) => fromWallClock(y, m, d, h, min)

interface Case {
  name: string
  at: Wall
  initial: ReportPeriod
  presets: Record<PeriodPreset, ReportPeriod>
}

function inZone(name: string, zone: ZoneTable, cases: Case[]) {
  describe(`report periods in ${name}`, () => {
    useZone(zone)

    it.each(cases)('$name', ({ at, initial, presets }) => {
      const now = local(at)
      expect(initialPeriod(now)).toEqual(initial)
      for (const preset of ['today', 'week', 'month'] as const) {
        expect(presetPeriod(preset, now), preset).toEqual(presets[preset])
      }
    })
  })
}

// Almaty lies east of UTC: until its offset has passed after local midnight, the UTC date is yesterday.
inZone('Asia/Almaty', ALMATY, [
  {
    name: 'mid-month afternoon: both calendars agree',
    at: [2026, 3, 14, 15, 0],
    initial: { from: '2026-03-01', to: '2026-03-14' },
    presets: {
      today: { from: '2026-03-14', to: '2026-03-14' },
      week: { from: '2026-03-07', to: '2026-03-14' },
      month: { from: '2026-03-01', to: '2026-03-14' },
    },
  },
  {
    name: 'just after local midnight: today is the UTC date, a day behind',
    at: [2026, 3, 14, 0, 30],
    initial: { from: '2026-03-01', to: '2026-03-13' },
    presets: {
      today: { from: '2026-03-13', to: '2026-03-13' },
      week: { from: '2026-03-06', to: '2026-03-13' },
      month: { from: '2026-03-01', to: '2026-03-13' },
    },
  },
  {
    name: 'just after midnight on the first: the local month starts after the UTC date',
    at: [2026, 3, 1, 0, 30],
    initial: { from: '2026-03-01', to: '2026-02-28' },
    presets: {
      today: { from: '2026-02-28', to: '2026-02-28' },
      week: { from: '2026-02-21', to: '2026-02-28' },
      month: { from: '2026-03-01', to: '2026-02-28' },
    },
  },
  {
    name: 'late on the last day of the month',
    at: [2026, 2, 28, 23, 45],
    initial: { from: '2026-02-01', to: '2026-02-28' },
    presets: {
      today: { from: '2026-02-28', to: '2026-02-28' },
      week: { from: '2026-02-21', to: '2026-02-28' },
      month: { from: '2026-02-01', to: '2026-02-28' },
    },
  },
  {
    // Seven local days before 05:30 at UTC+5 is 05:30 at UTC+6, the previous UTC day; counting back
    // 7 × 24 hours, or by the web engine's stale UTC+6, gives the 29th.
    name: 'a week back across the zone change of 2024',
    at: [2024, 3, 7, 5, 30],
    initial: { from: '2024-03-01', to: '2024-03-07' },
    presets: {
      today: { from: '2024-03-07', to: '2024-03-07' },
      week: { from: '2024-02-28', to: '2024-03-07' },
      month: { from: '2024-03-01', to: '2024-03-07' },
    },
  },
  {
    // At UTC+6 it would already be April.
    name: 'late on the last day of a month, after the change',
    at: [2024, 3, 31, 23, 30],
    initial: { from: '2024-03-01', to: '2024-03-31' },
    presets: {
      today: { from: '2024-03-31', to: '2024-03-31' },
      week: { from: '2024-03-24', to: '2024-03-31' },
      month: { from: '2024-03-01', to: '2024-03-31' },
    },
  },
  {
    name: 'a week back across the new year',
    at: [2027, 1, 3, 12, 0],
    initial: { from: '2027-01-01', to: '2027-01-03' },
    presets: {
      today: { from: '2027-01-03', to: '2027-01-03' },
      week: { from: '2026-12-27', to: '2027-01-03' },
      month: { from: '2027-01-01', to: '2027-01-03' },
    },
  },
])

inZone('UTC', UTC, [
  {
    name: 'just after midnight on the first: local and UTC calendars are one',
    at: [2026, 3, 1, 0, 30],
    initial: { from: '2026-03-01', to: '2026-03-01' },
    presets: {
      today: { from: '2026-03-01', to: '2026-03-01' },
      week: { from: '2026-02-22', to: '2026-03-01' },
      month: { from: '2026-03-01', to: '2026-03-01' },
    },
  },
  {
    name: 'just before midnight',
    at: [2026, 3, 14, 23, 59],
    initial: { from: '2026-03-01', to: '2026-03-14' },
    presets: {
      today: { from: '2026-03-14', to: '2026-03-14' },
      week: { from: '2026-03-07', to: '2026-03-14' },
      month: { from: '2026-03-01', to: '2026-03-14' },
    },
  },
  {
    name: 'a week back across a leap day',
    at: [2028, 3, 3, 9, 0],
    initial: { from: '2028-03-01', to: '2028-03-03' },
    presets: {
      today: { from: '2028-03-03', to: '2028-03-03' },
      week: { from: '2028-02-25', to: '2028-03-03' },
      month: { from: '2028-03-01', to: '2028-03-03' },
    },
  },
])
