// The application version that the login screen shows; a framework query, so its failure is not mapped.
import { invokeRaw } from './invoke'

export function appVersion(): Promise<string> {
  return invokeRaw<string>('app.version')
}
