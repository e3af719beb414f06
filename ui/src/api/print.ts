// The shop's settings and the receipt printer.
import { invokeCommand } from './invoke'
import type { PosSettings, PrinterInfo, SaleDetail, StoreSettings } from './types'

export const settingsApi = {
  getPosSettings: () => invokeCommand<PosSettings>('get_pos_settings'),
  updatePosSettings: (blockZeroStock: boolean) => invokeCommand('update_pos_settings', { blockZeroStock }),
  getStoreSettings: () => invokeCommand<StoreSettings>('get_store_settings'),
  async updateStoreSettings(callerId: string, settings: StoreSettings): Promise<void> {
    await invokeCommand('update_store_settings', { callerId, settings })
  },
}

export const printApi = {
  // The detail goes back exactly as get_sale_detail answered it; a missing width means the 80 mm default.
  printEscpos: (port: string, detail: SaleDetail, paperWidth?: number | null) =>
    invokeCommand('print_escpos_receipt', { port, detail, paperWidth: paperWidth ?? null }),
  listPrinters: () => invokeCommand<PrinterInfo[]>('list_printers'),
}
