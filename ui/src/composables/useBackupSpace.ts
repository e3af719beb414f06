// Whether the daily backup is held back for lack of disk space, as the back end judges it, with the free
// and needed sizes written in the interface language. Asked for the owner only, when a component using
// it mounts and again on `refresh`; a failed question is no shortage (the answer is advice).
import { computed, onMounted, ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { backupApi } from '../api/backup'
import type { BackupSpaceShortage } from '../api/types'
import { intlLocale } from '../i18n'
import { formatByteSize } from '../lib/byteSize'
import { useAuthStore } from '../stores/auth'

export function useBackupSpace() {
  const { t, locale } = useI18n()
  const auth = useAuthStore()
  const shortage = ref<BackupSpaceShortage | null>(null)

  async function refresh(): Promise<void> {
    if (!auth.isOwner) return
    try {
      shortage.value = await backupApi.getBackupSpace()
    } catch (error) {
      console.warn('[Backup] free space unknown', error)
    }
  }
  onMounted(refresh)

  // The sizes and the folder as the texts name them; null while the backup is not held back.
  const shown = computed(() => {
    const s = shortage.value
    if (!s) return null
    const units = { gb: t('backup.unit_gb'), mb: t('backup.unit_mb') }
    const numberLocale = intlLocale(locale.value)
    return {
      free: formatByteSize(s.free_bytes, numberLocale, units),
      needed: formatByteSize(s.needed_bytes, numberLocale, units),
      folder: s.folder,
    }
  })

  return { shown, refresh }
}
