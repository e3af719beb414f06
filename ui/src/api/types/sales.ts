// The sales screen's records: a sale as created and as detailed, its cancellation, full returns and
// parked carts (camelCase).
import type { DecimalText, UtcText } from './scalars'

export type SaleStatus = 'completed' | 'cancelled'

export interface SaleRecord {
  id: string
  shiftId: string
  total: DecimalText
  createdAt: UtcText
  hasReturn: boolean
  status: SaleStatus
}

export interface SaleLine {
  id: string
  saleId: string
  productId: string
  quantity: DecimalText
  pricePerUnit: DecimalText
  lineTotal: DecimalText
}

export interface SalePayment {
  id: string
  saleId: string
  paymentMethodId: string
  amount: DecimalText
  amountTendered: DecimalText
}

export interface CreateSaleLine {
  productId: string
  quantity: DecimalText
  pricePerUnit: DecimalText
}

export interface CreateSalePayment {
  paymentMethodId: string
  amount: DecimalText
  amountTendered: DecimalText
}

export interface CreateSaleResult {
  sale: SaleRecord
  lines: SaleLine[]
  payments: SalePayment[]
}

// What a line of a sale's detail and a line of a return both say of the product sold.
export interface SoldProductLine {
  productId: string
  productName: string
  unitName: string
  quantity: DecimalText
  pricePerUnit: DecimalText
  lineTotal: DecimalText
}

export interface SaleDetailLine extends SoldProductLine {
  id: string
  saleId: string
  productBarcode: string | null
}

export interface SaleDetailPayment {
  id: string
  saleId: string
  paymentMethodId: string
  paymentMethodName: string
  amount: DecimalText
  // "" where the payment stored none.
  amountTendered: DecimalText
}

export interface SaleDetail {
  sale: SaleRecord
  lines: SaleDetailLine[]
  payments: SaleDetailPayment[]
}

export interface CancelSaleResult {
  saleId: string
  cancellationId: string
  status: 'cancelled'
}

// Returns.

export interface CreateReturnPayment {
  paymentMethodId: string
  amount: DecimalText
}

export interface SaleReturn {
  id: string
  saleId: string
  shiftId: string
  total: DecimalText
  createdAt: UtcText
}

export interface ReturnLine extends SoldProductLine {
  id: string
  returnId: string
  saleLineId: string
}

export interface ReturnPayment {
  id: string
  returnId: string
  paymentMethodId: string
  paymentMethodName: string
  amount: DecimalText
}

export interface ReturnDetail {
  ret: SaleReturn
  lines: ReturnLine[]
  payments: ReturnPayment[]
}

// Parked carts.

export interface CreateParkedSaleLine {
  productId: string
  name: string
  quantity: DecimalText
  pricePerUnit: DecimalText
  // Sent because the command requires it; the back end computes its own.
  lineTotal: DecimalText
}

export interface ParkedSaleSummary {
  id: string
  label: string | null
  itemCount: number
  createdAt: UtcText
}

export interface ParkedSaleLine {
  id: string
  parkedSaleId: string
  productId: string
  name: string
  quantity: DecimalText
  pricePerUnit: DecimalText
  lineTotal: DecimalText
}
