// The settings screen's records: store requisites, the POS setting, printers and the last backup.
import type { DateText } from './scalars'

export interface StoreSettings {
  storeName: string
  storeAddress: string
  storeIin: string
  storePhone: string
}

export interface PosSettings {
  blockZeroStock: boolean
}

export interface PrinterInfo {
  name: string
  port: string
}

export interface LastBackupInfo {
  last_backup_date: DateText | null
  last_backup_path: string | null
}

// A disk too full for the daily backup: the free bytes, the bytes it needs, and the data folder, where
// the earlier daily backups lie.
export interface BackupSpaceShortage {
  free_bytes: number
  needed_bytes: number
  folder: string
}
