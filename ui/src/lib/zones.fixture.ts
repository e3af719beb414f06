// Zone tables for tests, in the form the back end's `get_time_zone` answers, and a way to run a group of
// tests in one of them. Almaty left UTC+6 for UTC+5 at 2024-03-01 00:00 local time (2024-02-29T18:00Z), a
// change that the web engine's bundled zone data does not know.
import { afterAll, beforeAll } from 'vitest'
import { setSystemZone, UTC_ZONE, type ZoneTable } from './localTime'

export const ALMATY: ZoneTable = { offset: 21600, changes: [{ at: 1709229600, offset: 18000 }] }
export const TOKYO: ZoneTable = { offset: 32400, changes: [] }
export const UTC: ZoneTable = UTC_ZONE
// Central Europe in 2026: summer time from 29 March 01:00Z to 25 October 01:00Z.
export const BERLIN_2026: ZoneTable = {
  offset: 3600,
  changes: [
    { at: 1774746000, offset: 7200 },
    { at: 1792890000, offset: 3600 },
  ],
}

// Installs `table` for the tests of the enclosing describe block, and UTC again after them.
export function useZone(table: ZoneTable): void {
  beforeAll(() => {
    setSystemZone(table)
  })
  afterAll(() => {
    setSystemZone(UTC_ZONE)
  })
}

export const ZONES: Record<string, ZoneTable> = { 'Asia/Almaty': ALMATY, 'Asia/Tokyo': TOKYO, UTC }

// Runs `body` with the zone of that name installed, then UTC again.
export function inZone<T>(name: string, body: () => T): T {
  setSystemZone(ZONES[name])
  try {
    return body()
  } finally {
    setSystemZone(UTC_ZONE)
  }
}
