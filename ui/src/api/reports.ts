// The report commands. Dates are "YYYY-MM-DD"; a filter that is not set (absent or empty) is sent as null,
// which the commands read as "all".
import { invokeCommand } from './invoke'
import type {
  DateText,
  DecimalText,
  ProductSalesRow,
  RevenueChartPoint,
  RevenueGrouping,
  RevenueReport,
  SalesHistoryRow,
  StockReportRow,
} from './types'

type Filter = string | null | undefined

function filter(value: Filter): string | null {
  return value === undefined || value === null || value === '' ? null : value
}

export const reportsApi = {
  getRevenue: (from: DateText, to: DateText, cashierId?: Filter) =>
    invokeCommand<RevenueReport>('get_revenue_report', { from, to, cashierId: filter(cashierId) }),
  getRevenueChart: (from: DateText, to: DateText, groupBy: RevenueGrouping, cashierId?: Filter) =>
    invokeCommand<RevenueChartPoint[]>('get_revenue_chart', { from, to, groupBy, cashierId: filter(cashierId) }),
  getProductsReport: (from: DateText, to: DateText, cashierId?: Filter) =>
    invokeCommand<ProductSalesRow[]>('get_products_report', { from, to, cashierId: filter(cashierId) }),
  getStockReport: () => invokeCommand<StockReportRow[]>('get_stock_report'),
  // At most 500 completed sales, newest first; the amount bounds are inclusive decimal texts.
  listSalesHistory: (
    from: DateText,
    to: DateText,
    cashierId?: Filter,
    paymentMethodId?: Filter,
    amountMin?: DecimalText | null,
    amountMax?: DecimalText | null,
  ) =>
    invokeCommand<SalesHistoryRow[]>('list_sales_history', {
      from,
      to,
      cashierId: filter(cashierId),
      paymentMethodId: filter(paymentMethodId),
      amountMin: filter(amountMin),
      amountMax: filter(amountMax),
    }),
}
