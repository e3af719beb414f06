// Backups and restore. Both dialogs are the back end's own; a closed dialog rejects with "cancelled",
// which the wrapper passes through unchanged.
import { invokeCommand } from './invoke'
import type { BackupSpaceShortage, LastBackupInfo } from './types'

export const backupApi = {
  createBackup: () => invokeCommand<LastBackupInfo>('create_backup'),
  // The daily backup when today's is missing; null when it was already there.
  autoBackup: () => invokeCommand<LastBackupInfo | null>('auto_backup'),
  getLastBackupInfo: () => invokeCommand<LastBackupInfo>('get_last_backup_info'),
  // The owner's: null while the disk has room for the daily backup.
  getBackupSpace: () => invokeCommand<BackupSpaceShortage | null>('get_backup_space'),
  // On success the program restarts, so nothing useful comes back.
  restoreFromBackup: () => invokeCommand('restore_from_backup'),
}
