// The shell's own queries of the login screen, unmapped: the application version it shows, and the word
// that its first frame is drawn.
import { invokeRaw } from './invoke'

export function appVersion(): Promise<string> {
  return invokeRaw<string>('app.version')
}

// Tells the shell, once a page, that the first screen is drawn: the start-up's background work waits for
// it. Nothing waits for the answer, and a refusal changes nothing.
let firstScreenTold = false
export function tellFirstScreenShown(): void {
  if (firstScreenTold) return
  firstScreenTold = true
  invokeRaw('startup.first_screen_shown').catch(() => undefined)
}
