// A restore as the backup tab shows it. The owner confirms and the back end's open dialog is up
// ('choosing'); once a file is chosen the shell says so and the file's checks run ('checking', which takes
// minutes on a big shop's file); then the program restarts, or the call fails and the run is idle again.
// No Vue here: the call, the notice and the error text are handed in.
export type RestorePhase = 'idle' | 'choosing' | 'checking'

// A closed dialog's answer: nothing to show.
export const CANCELLED = 'cancelled'

export interface RestoreDeps {
  restore: () => Promise<unknown>
  // Registers the handler of the shell's notice that the checks have begun; answers its removal.
  onChecking: (handler: () => void) => () => void
  errorText: (error: unknown) => string
  phaseChanged: (phase: RestorePhase) => void
}

export interface RestoreRun {
  phase(): RestorePhase
  // Runs one restore; answers the failure's text to show ('' for none, a closed dialog, or a restore
  // already running).
  start(): Promise<string>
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
      if (phase !== 'idle') return ''
      set('choosing')
      const stop = deps.onChecking(() => {
        if (phase === 'choosing') set('checking')
      })
      try {
        await deps.restore()
        return ''
      } catch (e) {
        const text = deps.errorText(e)
        return text === CANCELLED ? '' : text
      } finally {
        stop()
        set('idle')
      }
    },
  }
}
