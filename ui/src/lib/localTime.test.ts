import { describe, expect, it } from 'vitest'
import {
  formatBackendTime,
  fromWallClock,
  localDateText,
  localFormat,
  localParts,
  offsetAt,
  readUtc,
  setSystemZone,
  UTC_ZONE,
} from './localTime'
import { ALMATY, BERLIN_2026, useZone } from './zones.fixture'

const at = (iso: string) => new Date(iso)

describe('reading back-end times', () => {
  it.each([
    ['UTC with Z', '2026-03-14T10:05:00Z', '2026-03-14T10:05:00.000Z'],
    ['a blank for the T, no zone: UTC', '2026-03-14 10:05:00', '2026-03-14T10:05:00.000Z'],
    ['no seconds', '2026-03-14T10:05', '2026-03-14T10:05:00.000Z'],
    ['fraction', '2026-03-14T10:05:00.250Z', '2026-03-14T10:05:00.250Z'],
    ['an explicit offset', '2026-03-14T15:05:00+05:00', '2026-03-14T10:05:00.000Z'],
    ['an offset without colon', '2026-03-14T08:05:00-0200', '2026-03-14T10:05:00.000Z'],
    ['blanks around', '  2026-03-14T10:05:00Z ', '2026-03-14T10:05:00.000Z'],
    ['no time', '2026-03-14', null],
    ['a day the month lacks', '2026-02-30T10:00:00Z', null],
    ['hour 24', '2026-03-14T24:00:00Z', null],
    ['no date at all', 'soon', null],
    ['empty', '', null],
  ])('%s', (_name, text, iso) => {
    expect(readUtc(text)?.toISOString() ?? null).toBe(iso)
  })
})

describe('offsets and wall clocks in Almaty across its change of 2024', () => {
  useZone(ALMATY)

  it.each([
    ['before the change: UTC+6', '2024-02-29T17:59:59Z', 6, { year: 2024, month: 2, day: 29, hour: 23, minute: 59, second: 59 }],
    ['at the change: UTC+5, the hour repeats', '2024-02-29T18:00:00Z', 5, { year: 2024, month: 2, day: 29, hour: 23, minute: 0, second: 0 }],
    ['today', '2026-12-16T15:11:00Z', 5, { year: 2026, month: 12, day: 16, hour: 20, minute: 11, second: 0 }],
    ['across local midnight', '2026-03-01T19:30:00Z', 5, { year: 2026, month: 3, day: 2, hour: 0, minute: 30, second: 0 }],
  ])('%s', (_name, iso, hours, parts) => {
    expect(offsetAt(at(iso).getTime())).toBe(hours * 3_600_000)
    expect(localParts(at(iso))).toEqual(parts)
  })

  it.each([
    ['local midnight before the change', [2024, 2, 29], '2024-02-28T18:00:00.000Z', '2024-02-29'],
    ['the first local midnight after it', [2024, 3, 1], '2024-02-29T19:00:00.000Z', '2024-03-01'],
    ['an ordinary day', [2026, 12, 16], '2026-12-15T19:00:00.000Z', '2026-12-16'],
    ['day 0 rolls back to the last of the month before', [2024, 3, 0], '2024-02-28T18:00:00.000Z', '2024-02-29'],
  ])('the start of %s', (_name, [y, m, d], iso, date) => {
    expect(fromWallClock(y, m, d).toISOString()).toBe(iso)
    expect(localDateText(fromWallClock(y, m, d))).toBe(date)
  })

  it('formats with the system zone, not Intl’s own', () => {
    const hm = localFormat('ru', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' })
    expect(hm.format(at('2026-03-14T10:05:00Z'))).toBe('15:05')
    expect(hm.format(at('2024-02-29T17:30:00Z'))).toBe('23:30')
    expect(formatBackendTime('2024-02-29 18:30:00', hm)).toBe('23:30')
    expect(formatBackendTime('not a time', hm)).toBe('not a time')
    expect(formatBackendTime('', hm, '—')).toBe('—')
  })
})

describe('a zone with summer time', () => {
  useZone(BERLIN_2026)

  it.each([
    ['winter', [2026, 1, 10, 12, 0], '2026-01-10T11:00:00.000Z'],
    ['summer', [2026, 7, 10, 12, 0], '2026-07-10T10:00:00.000Z'],
    ['a skipped wall time reads with the offset before the change', [2026, 3, 29, 2, 30], '2026-03-29T01:30:00.000Z'],
    ['a repeated wall time is the earlier instant', [2026, 10, 25, 2, 30], '2026-10-25T00:30:00.000Z'],
    ['midnight on the day of the change', [2026, 3, 29, 0, 0], '2026-03-28T23:00:00.000Z'],
  ])('%s', (_name, [y, m, d, h, mi], iso) => {
    expect(fromWallClock(y, m, d, h, mi).toISOString()).toBe(iso)
  })
})

describe('installing a zone', () => {
  it.each([
    ['not an object', 'UTC+5'],
    ['changes out of order', { offset: 0, changes: [{ at: 10, offset: 1 }, { at: 5, offset: 2 }] }],
    ['a fractional offset', { offset: 0.5, changes: [] }],
    ['no changes list', { offset: 3600 }],
  ])('refuses %s and keeps UTC', (_name, table) => {
    expect(setSystemZone(table)).toBe(false)
    expect(offsetAt(Date.UTC(2026, 0, 1))).toBe(0)
  })

  it('takes the back end’s table', () => {
    expect(setSystemZone(ALMATY)).toBe(true)
    expect(offsetAt(Date.UTC(2026, 0, 1))).toBe(5 * 3_600_000)
    setSystemZone(UTC_ZONE)
  })
})
