// Reading the back end's shift times and what the shift controls show of them: the opening time as local
// hours and minutes, and a closed shift's duration in whole hours and minutes.
import { localFormat, localParts, pad, readUtc, type LocalFormat } from './localTime'

// The moment a back-end time text names, or null when it is not one (a text without a zone is UTC).
export const parseBackendTime = readUtc

// Hours and minutes, two digits each, by the Russian conventions whatever the interface language, in the
// computer's own zone. Built at the first use: the first formatter of a page loads the engine's locale
// data (about 10 ms), which the login screen should not wait for on behalf of the shift widget.
let clockFormat: LocalFormat | null = null
const clock = (): LocalFormat =>
  (clockFormat ??= localFormat('ru-RU', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }))

// The opening time as the shift widget shows it at `now`: hours and minutes for a shift opened today; a
// shift left open since an earlier day says which day ("16.12 23:57"), with the year once that is another
// ("31.12.2025 23:57"). Empty when it is missing; a text that is not a time is shown as it came.
export function formatOpenedAt(openedAt: string | null | undefined, now: Date): string {
  if (openedAt === null || openedAt === undefined || openedAt === '') return ''
  const moment = parseBackendTime(openedAt)
  if (moment === null) return openedAt
  const opened = localParts(moment)
  const today = localParts(now)
  const time = clock().format(moment)
  if (opened.year === today.year && opened.month === today.month && opened.day === today.day) return time
  const day = `${pad(opened.day)}.${pad(opened.month)}`
  return opened.year === today.year ? `${day} ${time}` : `${day}.${opened.year} ${time}`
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
