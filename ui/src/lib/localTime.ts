// Local time by the computer's own zone, as the back end reads it from the system's tzdata, never by the
// web engine's bundled zone data (which can lag years behind: it still puts Almaty at UTC+6). The page
// installs the back end's table of offsets once at start; every local time shown and every local day
// computed goes through here. Formatting shifts the instant by the zone's offset and formats it as UTC, so
// Intl never consults a zone of its own. Also the one reader of the back end's UTC time texts.

// From `at` (Unix seconds) on, local time is UTC plus `offset` seconds.
export interface ZoneChange {
  at: number
  offset: number
}

// The offset before the first change, then the changes in order (the `get_time_zone` answer).
export interface ZoneTable {
  offset: number
  changes: ZoneChange[]
}

const DAY_MS = 86_400_000

export const UTC_ZONE: ZoneTable = { offset: 0, changes: [] }

let zone: ZoneTable = UTC_ZONE

function isZoneTable(value: unknown): value is ZoneTable {
  const table = value as ZoneTable
  return (
    typeof table === 'object' &&
    table !== null &&
    Number.isInteger(table.offset) &&
    Array.isArray(table.changes) &&
    table.changes.every((c, i) => Number.isInteger(c?.at) && Number.isInteger(c?.offset) && (i === 0 || c.at > table.changes[i - 1].at))
  )
}

// Installs the zone every later call uses; a malformed table leaves UTC and answers false.
export function setSystemZone(table: unknown): boolean {
  if (!isZoneTable(table)) {
    zone = UTC_ZONE
    return false
  }
  zone = { offset: table.offset, changes: table.changes.map((c) => ({ at: c.at, offset: c.offset })) }
  return true
}

// The zone's offset in milliseconds at a UTC instant (milliseconds since the epoch).
export function offsetAt(ms: number): number {
  const changes = zone.changes
  const at = Math.floor(ms / 1000)
  let lo = 0
  let hi = changes.length
  while (lo < hi) {
    const mid = (lo + hi) >> 1
    if (changes[mid].at <= at) lo = mid + 1
    else hi = mid
  }
  return (lo === 0 ? zone.offset : changes[lo - 1].offset) * 1000
}

// The instant whose UTC fields read as the local wall clock of `moment`.
export function wallClock(moment: Date): Date {
  return new Date(moment.getTime() + offsetAt(moment.getTime()))
}

export interface WallTime {
  year: number
  month: number // 1..12
  day: number
  hour: number
  minute: number
  second: number
}

export function localParts(moment: Date): WallTime {
  const w = wallClock(moment)
  return {
    year: w.getUTCFullYear(),
    month: w.getUTCMonth() + 1,
    day: w.getUTCDate(),
    hour: w.getUTCHours(),
    minute: w.getUTCMinutes(),
    second: w.getUTCSeconds(),
  }
}

// The UTC instant at which local clocks read the given wall time. Out-of-range fields roll over as
// Date.UTC does (day 0 is the month's last day before). A wall time that a change skips (clocks set
// forward) is read with the offset before the change; one that a change repeats, as the earlier instant.
export function fromWallClock(year: number, month: number, day: number, hour = 0, minute = 0, second = 0): Date {
  const wall = Date.UTC(year, month - 1, day, hour, minute, second)
  const before = offsetAt(wall - DAY_MS)
  const after = offsetAt(wall + DAY_MS)
  const early = wall - before
  const late = wall - after
  const earlyHolds = offsetAt(early) === before
  const lateHolds = offsetAt(late) === after
  if (earlyHolds && lateHolds) return new Date(Math.min(early, late))
  return new Date(lateHolds && !earlyHolds ? late : early)
}

// A number written with leading zeros to `width` digits (two unless told), as dates and clocks write it.
export const pad = (n: number, width = 2) => String(n).padStart(width, '0')

// "YYYY-MM-DD" of a calendar date (month and day from 1), the one way a date is written for the back end
// and the date fields.
export function isoDate(year: number, month: number, day: number): string {
  return `${pad(year, 4)}-${pad(month)}-${pad(day)}`
}

// "YYYY-MM-DD" of the moment's local date.
export function localDateText(moment: Date): string {
  const p = localParts(moment)
  return isoDate(p.year, p.month, p.day)
}

// "HH:MM" of the moment's local time, 24-hour.
export function localClockText(moment: Date): string {
  const p = localParts(moment)
  return `${pad(p.hour)}:${pad(p.minute)}`
}

// "YYYY-MM-DDTHH:MM[:SS[.fff]]" with an optional zone; a blank may stand for the "T".
const TIMESTAMP = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?$/i

// The moment a back-end time text names, or null when it is not one. The back end stores UTC, so a text
// without a zone is read as UTC, never as local time.
export function readUtc(text: string | null | undefined): Date | null {
  if (typeof text !== 'string') return null
  const m = TIMESTAMP.exec(text.trim())
  if (!m) return null
  const [, y, mo, d, h, mi, s = '0', fraction = '', zoneText = 'Z'] = m
  const fields = [Number(y), Number(mo), Number(d), Number(h), Number(mi), Number(s)]
  if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31 || fields[3] > 23 || fields[4] > 59 || fields[5] > 60)
    return null
  let ms = Date.UTC(fields[0], fields[1] - 1, fields[2], fields[3], fields[4], fields[5]) + Math.floor(Number(`0${fraction}`) * 1000)
  if (zoneText.toUpperCase() !== 'Z') {
    const sign = zoneText[0] === '-' ? -1 : 1
    const digits = zoneText.slice(1).replace(':', '')
    ms -= sign * (Number(digits.slice(0, 2)) * 60 + Number(digits.slice(2))) * 60_000
  }
  const date = new Date(ms)
  return Number.isNaN(date.getTime()) || new Date(Date.UTC(fields[0], fields[1] - 1, fields[2])).getUTCDate() !== fields[2] ? null : date
}

// A formatter of local times: Intl's format for the locale and fields, applied to the shifted instant in
// UTC. One per locale and option set for the life of the page.
export interface LocalFormat {
  format(moment: Date): string
  resolvedOptions(): Intl.ResolvedDateTimeFormatOptions
}

const formats = new Map<string, LocalFormat>()

export function localFormat(locale: string, options: Omit<Intl.DateTimeFormatOptions, 'timeZone'>): LocalFormat {
  const key = `${locale}|${JSON.stringify(options)}`
  let found = formats.get(key)
  if (!found) {
    const intl = new Intl.DateTimeFormat(locale, { ...options, timeZone: 'UTC' })
    found = { format: (moment: Date) => intl.format(wallClock(moment)), resolvedOptions: () => intl.resolvedOptions() }
    formats.set(key, found)
  }
  return found
}

// A back-end time text in local time by `format`; `fallback` (the text itself when not given) when it
// cannot be read.
export function formatBackendTime(text: string, format: LocalFormat, fallback: string = text): string {
  const moment = readUtc(text)
  return moment ? format.format(moment) : fallback
}
