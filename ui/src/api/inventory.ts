// Stock levels, goods receipts and write-offs. Lines carry exactly the keys the commands read, whatever
// else the form keeps on them.
import { invokeCommand } from './invoke'
import type {
  GoodsReceiptDetail,
  ListedReceipt,
  ReceiveGoodsDoc,
  StockLevel,
  WriteOff,
  WriteOffDetail,
  WriteOffDoc,
} from './types'

export const inventoryApi = {
  getStockLevels: () => invokeCommand<StockLevel[]>('get_stock_levels'),
  // Inactive products too, with their real stock: the inventory screen lists them all.
  getAllStockLevels: () => invokeCommand<StockLevel[]>('get_stock_levels', { includeInactive: true }),
  receiveGoods: (doc: ReceiveGoodsDoc) =>
    invokeCommand<GoodsReceiptDetail>('receive_goods', {
      supplierId: doc.supplierId ?? null,
      notes: doc.notes ?? null,
      lines: doc.lines.map(({ productId, quantity, costPerUnit }) => ({ productId, quantity, costPerUnit })),
    }),
  writeOff: (doc: WriteOffDoc) =>
    invokeCommand<WriteOffDetail>('write_off', {
      reason: doc.reason ?? null,
      lines: doc.lines.map(({ productId, quantity }) => ({ productId, quantity })),
    }),
  listReceipts: () => invokeCommand<ListedReceipt[]>('list_receipts'),
  getReceiptDetail: (id: string) => invokeCommand<GoodsReceiptDetail>('get_receipt_detail', { id }),
  listWriteoffs: () => invokeCommand<WriteOff[]>('list_writeoffs'),
  getWriteoffDetail: (id: string) => invokeCommand<WriteOffDetail>('get_writeoff_detail', { id }),
}
