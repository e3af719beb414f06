// Reading the back end's shift times and what the shift controls show of them: the opening time as local
// hours and minutes, and a closed shift's duration in whole hours and minutes.

// "YYYY-MM-DDTHH:MM[:SS[.fff]]" with an optional zone; a space may stand for the "T".
const TIMESTAMP = /^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?)(Z|[+-]\d{2}:?\d{2})?$/i

// The moment a back-end time text names, or null when it is not one. The back end stores UTC, so a text
// without a zone is read as UTC, never as local time.
export function parseBackendTime(text: string | null | undefined): Date | null {
  if (typeof text !== 'string') return null
  const match = TIMESTAMP.exec(text.trim())
  if (!match) return null
  const [, date, time, zone] = match
  let offset = zone === undefined ? 'Z' : zone.toUpperCase()
  if (/^[+-]\d{4}$/.test(offset)) offset = `${offset.slice(0, 3)}:${offset.slice(3)}`
  const moment = new Date(`${date}T${time}${offset}`)
  return Number.isNaN(moment.getTime()) ? null : moment
}

const clockFormatters = new Map<string, Intl.DateTimeFormat>()

// Hours and minutes, two digits each, by the Russian conventions whatever the interface language.
// `timeZone` is for tests; the screens show the computer's own time zone.
function clockFormatter(timeZone?: string): Intl.DateTimeFormat {
  const key = timeZone ?? ''
  let formatter = clockFormatters.get(key)
  if (!formatter) {
    formatter = new Intl.DateTimeFormat('ru-RU', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23', timeZone })
    clockFormatters.set(key, formatter)
  }
  return formatter
}

// The opening time as the shift widget shows it; empty when it is missing. A text that is not a time is
// shown as it came.
export function formatOpenedAt(openedAt: string | null | undefined, timeZone?: string): string {
  if (openedAt === null || openedAt === undefined || openedAt === '') return ''
  const moment = parseBackendTime(openedAt)
  return moment ? clockFormatter(timeZone).format(moment) : openedAt
}

export interface ShiftDuration {
  hours: number
  minutes: number
}

// Whole hours, then the whole minutes left over; null when either end cannot be read. A closing time
// before the opening (a clock set back) counts as no time at all.
export function shiftDuration(openedAt: string | Date | null, closedAt: string | Date | null): ShiftDuration | null {
  const start = openedAt instanceof Date ? openedAt : parseBackendTime(openedAt)
  const end = closedAt instanceof Date ? closedAt : parseBackendTime(closedAt)
  if (!start || !end) return null
  const ms = Math.max(0, end.getTime() - start.getTime())
  const hours = Math.floor(ms / 3_600_000)
  const minutes = Math.floor((ms - hours * 3_600_000) / 60_000)
  return { hours, minutes }
}
