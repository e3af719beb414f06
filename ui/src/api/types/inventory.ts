// The stock levels and the goods receipts and write-offs with their lines, in the back end's snake_case;
// the documents' input lines in camelCase.
import type { DecimalText, UtcText } from './scalars'

export interface StockLevel {
  product_id: string
  product_name: string
  barcode: string | null
  unit_name: string
  current_stock: DecimalText
  avg_cost: DecimalText
}

export interface GoodsReceipt {
  id: string
  supplier_id: string | null
  supplier_name: string | null
  notes: string | null
  created_at: UtcText
}

// A receipt as the list of receipts gives it, with its number of lines.
export interface ListedReceipt extends GoodsReceipt {
  lines_count: number
}

export interface GoodsReceiptLine {
  id: string
  receipt_id: string
  product_id: string
  product_name: string
  quantity: DecimalText
  cost_per_unit: DecimalText
}

export interface GoodsReceiptDetail {
  receipt: GoodsReceipt
  lines: GoodsReceiptLine[]
}

export interface WriteOff {
  id: string
  reason: string | null
  created_at: UtcText
}

export interface WriteOffLineRecord {
  id: string
  writeoff_id: string
  product_id: string
  product_name: string
  quantity: DecimalText
}

export interface WriteOffDetail {
  writeoff: WriteOff
  lines: WriteOffLineRecord[]
}

export interface ReceiveGoodsLine {
  productId: string
  quantity: DecimalText
  costPerUnit: DecimalText
}

export interface WriteOffLine {
  productId: string
  quantity: DecimalText
}

export interface ReceiveGoodsDoc {
  supplierId?: string | null
  notes?: string | null
  lines: ReceiveGoodsLine[]
}

export interface WriteOffDoc {
  reason?: string | null
  lines: WriteOffLine[]
}
