// A restore as the backup tab shows it. The owner confirms and the back end's open dialog is up
// ('choosing'); once a file is chosen the shell says so and the file's checks run ('checking', which takes
// minutes on a big shop's file); then the program restarts, or the call fails and the run is idle again.
// No Vue here: the call, the notice and the error's shown form are handed in.
import type { ShownError } from '../api/invoke'

export type RestorePhase = 'idle' | 'choosing' | 'checking'

// A closed dialog's answer: nothing to show.
export const CANCELLED = 'cancelled'

export interface RestoreDeps {
  restore: () => Promise<unknown>
  // Registers the handler of the shell's notice that the checks have begun; answers its removal.
  onChecking: (handler: () => void) => () => void
  shown: (error: unknown) => ShownError
  phaseChanged: (phase: RestorePhase) => void
}

export interface RestoreRun {
  phase(): RestorePhase
  // Runs one restore; answers the failure to show (null for none, a closed dialog, or a restore already
  // running).
  start(): Promise<ShownError | null>
}

export function makeRestoreRun(deps: RestoreDeps): RestoreRun {
  let phase: RestorePhase = 'idle'
  const set = (next: RestorePhase) => {
    phase = next
    deps.phaseChanged(next)
  }
  return {
    phase: () => phase,
    async start() {
      if (phase !== 'idle') return null
      set('choosing')
      const stop = deps.onChecking(() => {
        if (phase === 'choosing') set('checking')
      })
      try {
        await deps.restore()
        return null
      } catch (e) {
        const shown = deps.shown(e)
        return shown.text === CANCELLED ? null : shown
      } finally {
        stop()
        set('idle')
      }
    },
  }
}
