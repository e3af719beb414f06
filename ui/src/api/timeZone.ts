// The computer's time zone as the back end reads it from the system's tzdata; needs no login. Fetched once
// by the page's entry before anything shows a time.
import { invokeCommand } from './invoke'
import type { ZoneTable } from '../lib/localTime'

export function getTimeZone(): Promise<ZoneTable> {
  return invokeCommand<ZoneTable>('get_time_zone')
}
