import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { initialPeriod, presetPeriod, type PeriodPreset, type ReportPeriod } from './periods'

// Local wall-clock moments are built in the zone under test, so no case depends on that zone's offset.
type Wall = [year: number, month: number, day: number, hour: number, minute: number]
const local = ([y, m, d, h, min]: Wall) => new Date(y, m - 1, d, h, min)

interface Case {
  name: string
  at: Wall
  initial: ReportPeriod
  presets: Record<PeriodPreset, ReportPeriod>
}

function inZone(zone: string, cases: Case[]) {
  describe(`report periods in ${zone}`, () => {
    let saved: string | undefined
    beforeAll(() => {
      saved = process.env.TZ
      process.env.TZ = zone
    })
    afterAll(() => {
      if (saved === undefined) delete process.env.TZ
      else process.env.TZ = saved
    })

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
inZone('Asia/Almaty', [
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

inZone('UTC', [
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
