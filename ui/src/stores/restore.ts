// The backup tab's restore, kept in a store rather than in the tab: the tab is built afresh each time it is
// chosen, and a check that takes minutes must still be said, its buttons still held, and its failure still
// shown when the owner comes back to the tab.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { backupApi } from '../api/backup'
import { errorText } from '../api/invoke'
import { NOTICES, onShellNotice } from '../desktop/notices'
import { makeRestoreRun, type RestorePhase } from '../lib/restoreRun'

export const useRestoreStore = defineStore('restore', () => {
  const phase = ref<RestorePhase>('idle')
  // The last restore's failure, until a tab takes it to show.
  const failure = ref('')
  const run = makeRestoreRun({
    restore: () => backupApi.restoreFromBackup(),
    onChecking: (handler) => onShellNotice(NOTICES.restoreChecking, handler),
    errorText,
    phaseChanged: (next) => (phase.value = next),
  })

  function takeFailure(): string {
    const text = failure.value
    failure.value = ''
    return text
  }

  async function start(): Promise<void> {
    failure.value = ''
    const text = await run.start()
    if (text) failure.value = text
  }

  return { phase, failure, takeFailure, start }
})
