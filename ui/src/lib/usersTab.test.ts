import { describe, expect, it } from 'vitest'
import type { Shift } from '../api/types'
import { localHourMinute, pinAccepted, shiftDuration, userShift } from './usersTab'
import { inZone } from './zones.fixture'

describe('the PIN rule', () => {
  const cases: [string, string, boolean][] = [
    ['one digit', '7', true],
    ['six digits', '123456', true],
    ['seven digits', '1234567', false],
    ['empty', '', false],
    ['a blank inside', '12 34', false],
    ['a letter', '12a4', false],
    ['non-ASCII digits', '١٢٣', false],
  ]
  it.each(cases)('%s', (_name, pin, ok) => {
    expect(pinAccepted(pin)).toBe(ok)
  })
})

describe('a shift\'s duration and opening time', () => {
  const now = new Date(Date.UTC(2026, 2, 1, 10, 30, 59))
  // [case, openedAt, key, values]
  const cases: [string, string, string, Record<string, number>][] = [
    ['minutes only', '2026-03-01T10:05:00Z', 'shift.duration_minutes', { minutes: 25 }],
    ['hours and minutes', '2026-03-01T07:15:30Z', 'shift.duration_hours_minutes', { hours: 3, minutes: 15 }],
    ['exactly one hour', '2026-03-01T09:30:59Z', 'shift.duration_hours_minutes', { hours: 1, minutes: 0 }],
    ['a blank for the T, read as UTC', '2026-03-01 10:00:00', 'shift.duration_minutes', { minutes: 30 }],
    ['a clock ahead never goes below zero', '2026-03-01T11:00:00Z', 'shift.duration_minutes', { minutes: 0 }],
    ['across midnight', '2026-02-28T22:00:00Z', 'shift.duration_hours_minutes', { hours: 12, minutes: 30 }],
  ]
  it.each(cases)('%s', (_name, openedAt, key, values) => {
    expect(shiftDuration(openedAt, now)).toEqual({ key, values })
  })

  const clocks: [string, string, string, string][] = [
    ['UTC in Almaty', '2026-03-01T20:05:00Z', 'Asia/Almaty', '01:05'],
    ['UTC as UTC', '2026-03-01T20:05:00Z', 'UTC', '20:05'],
    ['no time', 'soon', 'UTC', ''],
  ]
  it.each(clocks)('clock: %s', (_name, text, zone, shown) => {
    expect(inZone(zone, () => localHourMinute(text, 'ru'))).toBe(shown)
  })
})

describe('which users have a shift open', () => {
  const own: Shift = { id: 'sh1', userId: 'owner', openedAt: '2026-03-01T08:00:00Z', closedAt: null, status: 'open' }
  // [case, user, what get_current_shift answered per user, the login cards' open users, what is shown]
  const cases: [string, string, Record<string, Shift | null>, string[], ReturnType<typeof userShift>][] = [
    ['the logged-in user’s own shift, with its time', 'owner', { owner: own }, ['owner'], { kind: 'open', shift: own }],
    ['another user’s open shift, known from the login cards', 'aigul', { aigul: null }, ['owner', 'aigul'], { kind: 'open', shift: null }],
    ['a user with no shift open', 'boris', { boris: null }, ['aigul'], { kind: 'none' }],
    ['the login cards unknown: only the own shift', 'aigul', { aigul: null }, [], { kind: 'none' }],
    ['a user added since the tab was loaded', 'new', {}, [], { kind: 'none' }],
  ]
  it.each(cases)('%s', (_name, user, shifts, open, shown) => {
    expect(userShift(user, shifts, new Set(open))).toEqual(shown)
  })
})
