// The backup tab's restore, kept in a store rather than in the tab: the tab is built afresh each time it is
// chosen, and a check that takes minutes must still be said, its buttons still held, and its failure still
// shown when the owner comes back to the tab.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { backupApi } from '../api/backup'
import { shownError, type ShownError } from '../api/invoke'
import { NOTICES, onShellNotice } from '../desktop/notices'
import { makeRestoreRun, type RestorePhase } from '../lib/restoreRun'

export const useRestoreStore = defineStore('restore', () => {
  const phase = ref<RestorePhase>('idle')
  // The last restore's failure, until a tab takes it to show.
  const failure = ref<ShownError | null>(null)
  const run = makeRestoreRun({
    restore: () => backupApi.restoreFromBackup(),
    onChecking: (handler) => onShellNotice(NOTICES.restoreChecking, handler),
    shown: shownError,
    phaseChanged: (next) => (phase.value = next),
  })

  function takeFailure(): ShownError | null {
    const shown = failure.value
    failure.value = null
    return shown
  }

  async function start(): Promise<void> {
    failure.value = null
    failure.value = await run.start()
  }

  return { phase, failure, takeFailure, start }
})
