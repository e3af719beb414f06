// The login screen's footer clock: "date · time", day, short month and year, then a 24-hour hh:mm, in the
// current language ("kk-KZ" for Kazakh), by the computer's zone. Formatters are costly to build, so each
// language keeps its pair.
import { intlLocale } from '../i18n'
import { localFormat, type LocalFormat } from './localTime'

interface ClockFormats {
  date: LocalFormat
  time: LocalFormat
}
const clockFormats = new Map<string, ClockFormats>()

export function clockLocale(code: string): string {
  const known = intlLocale(code)
  return known === 'kk' ? 'kk-KZ' : known
}

export function clockFormatsFor(code: string): ClockFormats {
  const locale = clockLocale(code)
  let formats = clockFormats.get(locale)
  if (formats === undefined) {
    formats = {
      date: localFormat(locale, { day: 'numeric', month: 'short', year: 'numeric' }),
      time: localFormat(locale, { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }),
    }
    clockFormats.set(locale, formats)
  }
  return formats
}

export function formatClock(now: Date, code: string): string {
  const { date, time } = clockFormatsFor(code)
  return `${date.format(now)} · ${time.format(now)}`
}
