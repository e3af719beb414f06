// The records the commands answer and the input records they read, key for key as the back end writes
// them: the users, catalog, inventory and demo records in snake_case, the others in camelCase. Amounts,
// quantities and costs are decimal texts and times are UTC texts ("YYYY-MM-DDTHH:MM:SSZ"); neither is ever
// a JSON number here.

export type DecimalText = string
export type UtcText = string
// A local calendar date or a report bound, "YYYY-MM-DD".
export type DateText = string

// ---- users, login, permissions ----

export type Role = 'owner' | 'cashier'

export interface User {
  id: string
  name: string
  role: Role
  created_at: UtcText
  needs_pin_setup: boolean
}

export interface LoginInfo {
  storeName: string
  storeAddress: string
  openShiftUserIds: string[]
}

export interface CashierPermissions {
  screen_inventory: boolean
  screen_reports: boolean
}

// ---- shifts ----

export interface Shift {
  id: string
  userId: string
  openedAt: UtcText
  closedAt: UtcText | null
  status: 'open' | 'closed'
}

export interface ShiftTotals {
  cashTotal: DecimalText
  noncashTotal: DecimalText
  grandTotal: DecimalText
  salesCount: number
}

export interface ShiftCloseSummary {
  shift: Shift
  totals: ShiftTotals
}

// ---- catalog and demo data ----

export interface Unit {
  id: string
  name: string
  created_at: UtcText
}

export interface Category {
  id: string
  name: string
  created_at: UtcText
}

export interface Supplier {
  id: string
  name: string
  phone: string | null
  created_at: UtcText
}

export interface PaymentMethod {
  id: string
  name: string
  is_cash: boolean
  is_active: boolean
  created_at: UtcText
}

export interface Product {
  id: string
  name: string
  barcode: string | null
  unit_id: string
  unit_name: string
  category_id: string | null
  category_name: string | null
  avg_cost: DecimalText
  price: DecimalText
  min_stock: DecimalText
  age_restricted: boolean
  is_active: boolean
  created_at: UtcText
  // Sale line rows naming the product, over all sales.
  sales_count: number
}

// The eight fields that create_product and update_product take.
export interface ProductInput {
  name: string
  barcode?: string | null
  unitId: string
  categoryId?: string | null
  price: DecimalText
  minStock: DecimalText
  ageRestricted: boolean
  isActive: boolean
}

export interface DemoSeedResult {
  categories: number
  units: number
  payment_methods: number
}

// ---- inventory ----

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

// ---- sales ----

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

export interface SaleDetailLine {
  id: string
  saleId: string
  productId: string
  productName: string
  unitName: string
  quantity: DecimalText
  pricePerUnit: DecimalText
  lineTotal: DecimalText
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

// ---- returns ----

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

export interface ReturnLine {
  id: string
  returnId: string
  saleLineId: string
  productId: string
  productName: string
  unitName: string
  quantity: DecimalText
  pricePerUnit: DecimalText
  lineTotal: DecimalText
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

// ---- parked carts ----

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

// ---- reports ----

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
  status: 'open' | 'closed'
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
}

// ---- settings, printing, backup ----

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
