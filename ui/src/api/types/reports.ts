// The reports screen's records: the revenue report and chart, the stock report and the sales history
// (camelCase).
import type { DateText, DecimalText, UtcText } from './scalars'
import type { SaleStatus } from './sales'
import type { ShiftStatus } from './shifts'

export type RevenueGrouping = 'day' | 'month'

export interface RevenueComparison {
  previousFrom: DateText
  previousTo: DateText
  previousTotal: DecimalText
  diff: DecimalText
  percent: DecimalText
}

export interface PaymentMethodRevenue {
  paymentMethodName: string
  amount: DecimalText
  percent: DecimalText
}

export interface CashierRevenue {
  cashierId: string
  cashierName: string
  amount: DecimalText
  percent: DecimalText
}

export interface ShiftRevenue {
  shiftId: string
  cashierId: string
  cashierName: string
  openedAt: UtcText
  closedAt: UtcText | null
  status: ShiftStatus
  receiptsCount: number
  grossRevenue: DecimalText
  returnsTotal: DecimalText
  netRevenue: DecimalText
}

export interface ProductSalesRow {
  productId: string
  productName: string
  barcode: string | null
  unitName: string
  totalQty: DecimalText
  totalRevenue: DecimalText
}

export interface RevenueReport {
  // Net: completed sales minus returns.
  total: DecimalText
  grossTotal: DecimalText
  returnsTotal: DecimalText
  salesCount: number
  returnsCount: number
  averageCheck: DecimalText
  comparison: RevenueComparison | null
  byPaymentMethod: PaymentMethodRevenue[]
  byCashier: CashierRevenue[]
  shifts: ShiftRevenue[]
  products: ProductSalesRow[]
  periodFrom: DateText
  periodTo: DateText
}

export interface RevenueChartPoint {
  // "YYYY-MM-DD" or "YYYY-MM".
  period: string
  revenue: DecimalText
}

export type StockStatus = 'out_of_stock' | 'low_stock' | 'in_stock'

export interface StockReportRow {
  productId: string
  productName: string
  barcode: string | null
  unitName: string
  quantity: DecimalText
  avgCost: DecimalText
  minStock: DecimalText
  stockValue: DecimalText
  status: StockStatus
}

export interface SalesHistoryRow {
  id: string
  createdAt: UtcText
  total: DecimalText
  cashierId: string
  cashierName: string
  hasReturn: boolean
  status: SaleStatus
  // The status of the shift the sale was made in, as the list was read.
  shiftStatus: ShiftStatus
}
