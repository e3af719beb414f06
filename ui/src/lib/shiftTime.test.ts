// The shift times as the shift controls show them: the back end's UTC texts read as moments, the opening
// time as local hours and minutes by the Russian conventions, and a closed shift's duration.
import { describe, expect, it } from 'vitest'
import { formatOpenedAt, parseBackendTime, shiftDuration } from './shiftTime'
import { inZone } from './zones.fixture'

describe('shift duration', () => {
  it.each<[string, string | null, string | Date | null, { hours: number; minutes: number } | null]>([
    ['09:05 to 09:47 is 0 h 42 min', '2026-03-02T09:05:00Z', '2026-03-02T09:47:00Z', { hours: 0, minutes: 42 }],
    ['whole hours are counted first', '2026-03-02T09:05:00Z', '2026-03-02T17:50:00Z', { hours: 8, minutes: 45 }],
    ['over midnight', '2026-03-02T22:30:00Z', '2026-03-03T01:15:00Z', { hours: 2, minutes: 45 }],
    ['parts of a minute are dropped', '2026-03-02T09:05:59Z', '2026-03-02T09:47:00Z', { hours: 0, minutes: 41 }],
    ['exactly one hour', '2026-03-02T09:00:00Z', '2026-03-02T10:00:00Z', { hours: 1, minutes: 0 }],
    ['a space for the T and no zone are read as UTC', '2026-03-02 09:05:00', '2026-03-02T09:47:00Z', { hours: 0, minutes: 42 }],
    ['a closing moment that is the present', '2026-03-02T09:05:00Z', new Date(Date.UTC(2026, 2, 2, 9, 47, 30)), { hours: 0, minutes: 42 }],
    ['a clock set back counts as no time', '2026-03-02T09:47:00Z', '2026-03-02T09:05:00Z', { hours: 0, minutes: 0 }],
    ['an opening that is no time', 'yesterday', '2026-03-02T09:47:00Z', null],
    ['no closing time', '2026-03-02T09:05:00Z', null, null],
  ])('%s', (_name, openedAt, closedAt, expected) => {
    expect(shiftDuration(openedAt, closedAt)).toEqual(expected)
  })
})

describe('reading back-end times', () => {
  it.each<[string, string | null, number | null]>([
    ['the stored form', '2026-03-02T09:05:07Z', Date.UTC(2026, 2, 2, 9, 5, 7)],
    ['fractions of a second', '2026-03-02T09:05:07.250Z', Date.UTC(2026, 2, 2, 9, 5, 7, 250)],
    ['no zone is UTC, never local', '2026-03-02T09:05:07', Date.UTC(2026, 2, 2, 9, 5, 7)],
    ['a space for the T', '2026-03-02 09:05', Date.UTC(2026, 2, 2, 9, 5)],
    ['an explicit offset', '2026-03-02T14:05:00+05:00', Date.UTC(2026, 2, 2, 9, 5)],
    ['an offset without a colon', '2026-03-02T14:05:00+0500', Date.UTC(2026, 2, 2, 9, 5)],
    ['a date alone is no time of day', '2026-03-02', null],
    ['a month that does not exist', '2026-13-02T09:05:00Z', null],
    ['not a time at all', 'open', null],
    ['nothing', null, null],
  ])('%s', (_name, text, expected) => {
    expect(parseBackendTime(text)?.getTime() ?? null).toBe(expected)
  })
})

describe('the opening time', () => {
  // The widget's present: midday of 2 March 2026 UTC (evening in Almaty and Tokyo).
  const now = new Date(Date.UTC(2026, 2, 2, 12, 0))
  it.each<[string, string | null, string, Date, string]>([
    ['in the time zone of the computer', '2026-03-02T09:05:00Z', 'Asia/Tokyo', now, '18:05'],
    ['two digits each, 24-hour clock', '2026-03-02T07:03:00Z', 'UTC', now, '07:03'],
    ['afternoon without AM/PM', '2026-03-02T11:40:00Z', 'UTC', now, '11:40'],
    ['midnight as 00', '2026-03-01T15:00:00Z', 'Asia/Tokyo', now, '00:00'],
    ['opened on an earlier day: with its date', '2026-03-01T18:57:00Z', 'UTC', now, '01.03 18:57'],
    ['the day is the local one: 23:57 in Almaty the day before', '2026-03-01T18:57:00Z', 'Asia/Almaty', now, '01.03 23:57'],
    ['the same instant after the local midnight is today', '2026-03-01T19:05:00Z', 'Asia/Almaty', now, '00:05'],
    ['in Almaty at 00:05, a shift of 23:57 is yesterday’s', '2026-03-01T18:57:00Z', 'Asia/Almaty', new Date(Date.UTC(2026, 2, 1, 19, 5)), '01.03 23:57'],
    ['opened in another year: with the year', '2025-12-31T18:00:00Z', 'UTC', now, '31.12.2025 18:00'],
    ['empty when missing', null, 'UTC', now, ''],
    ['a text that is no time is shown as it came', 'вчера', 'UTC', now, 'вчера'],
  ])('%s', (_name, openedAt, timeZone, at, expected) => {
    expect(inZone(timeZone, () => formatOpenedAt(openedAt, at))).toBe(expected)
  })
})
