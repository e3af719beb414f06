// The reports screen's state and its loads, without Vue: the shared period and tabs, the revenue report
// with its chart, the stock report, and the sales history with its filters (the owner's cancellation of a
// sale, which reloads them, is a module of its own). The view wraps one instance in a reactive proxy and
// renders it. The commands and the clock come in from outside, so tests answer them in any order.
//
// Each kind of load keeps only the answer of its latest request: an older answer that arrives late, a
// failure included, changes nothing. A failure puts its text in the one banner and leaves the figures
// that were shown. The revenue report, the chart and the history each remember the period they were
// computed for, so that figures under dates that are not theirs are marked as an earlier period's.
import type {
  PaymentMethod,
  ProductSalesRow,
  RevenueChartPoint,
  RevenueGrouping,
  RevenueReport,
  SalesHistoryRow,
  StockReportRow,
  User,
} from '../api/types'
import { LatestRequest } from './latestRequest'
import { figuresPeriod, initialPeriod, presetPeriod, type FiguresPeriod, type PeriodPreset, type ReportPeriod } from './periods'
import {
  amountBound,
  shownStockRows,
  stockSummary,
  topProducts,
  type AmountField,
  type StockFilter,
  type StockSummary,
} from './reportLists'

export type ReportsTab = 'revenue' | 'stock' | 'history'

export const REPORT_TABS: readonly ReportsTab[] = ['revenue', 'stock', 'history']

// The commands the screen calls; an empty filter arrives as null.
export interface ReportsCommands {
  getUsers(): Promise<User[]>
  getPaymentMethods(): Promise<PaymentMethod[]>
  getRevenue(from: string, to: string, cashierId: string | null): Promise<RevenueReport>
  getRevenueChart(from: string, to: string, groupBy: RevenueGrouping, cashierId: string | null): Promise<RevenueChartPoint[]>
  getStockReport(): Promise<StockReportRow[]>
  listSalesHistory(
    from: string,
    to: string,
    cashierId: string | null,
    paymentMethodId: string | null,
    amountMin: string | null,
    amountMax: string | null,
  ): Promise<SalesHistoryRow[]>
}

export interface ReportsScreenDeps {
  commands: ReportsCommands
  // The text a failure shows in the banner.
  describe: (failure: unknown) => string
  // The back end's sentence naming what it refused, shown under that text ('' for none).
  detail?: (failure: unknown) => string
  now: () => Date
}

export interface HistoryFilters {
  cashierId: string
  paymentMethodId: string
  amountMin: AmountField
  amountMax: AmountField
}

const orNull = (id: string) => (id === '' ? null : id)

const EMPTY_STOCK: StockSummary = { valueInStock: '0', lowCount: 0, outCount: 0 }

export class ReportsScreen {
  tab: ReportsTab = 'revenue'
  from: string
  to: string
  errorText = ''
  errorDetail = ''

  revenueLoading = false
  chartLoading = false
  stockLoading = false
  historyLoading = false

  // Revenue tab.
  users: User[] = []
  cashierId = ''
  grouping: RevenueGrouping = 'day'
  // An answer is replaced whole by the next, never changed: each (here and on the other tabs) is frozen,
  // which also keeps the view's reactive proxy out of its thousands of rows.
  report: Readonly<RevenueReport> | null = null
  productRows: readonly ProductSalesRow[] = []
  chartPoints: readonly RevenueChartPoint[] = []
  // The period of the report and of the chart shown; null before the first answer.
  reportPeriod: ReportPeriod | null = null
  chartPeriod: ReportPeriod | null = null

  // Stock tab.
  stockRows: readonly StockReportRow[] = []
  stock: StockSummary = EMPTY_STOCK
  stockFilter: StockFilter = 'all'

  // History tab.
  historyRows: readonly SalesHistoryRow[] = []
  historyLoaded = false
  historyPeriod: ReportPeriod | null = null
  historyUsers: User[] = []
  paymentMethods: PaymentMethod[] = []
  filters: HistoryFilters = { cashierId: '', paymentMethodId: '', amountMin: '', amountMax: '' }
  openSaleId: string | null = null

  private readonly deps: ReportsScreenDeps
  private readonly latest = {
    report: new LatestRequest(),
    chart: new LatestRequest(),
    stock: new LatestRequest(),
    history: new LatestRequest(),
  }

  constructor(deps: ReportsScreenDeps) {
    this.deps = deps
    // One reading of the clock for both ends of the first period.
    const period = initialPeriod(deps.now())
    this.from = period.from
    this.to = period.to
  }

  private showError(failure: unknown): void {
    this.errorText = this.deps.describe(failure)
    this.errorDetail = this.deps.detail?.(failure) ?? ''
  }

  private clearError(): void {
    this.errorText = ''
    this.errorDetail = ''
  }

  get anyLoading(): boolean {
    return this.revenueLoading || this.chartLoading || this.stockLoading || this.historyLoading
  }

  get shownStock(): StockReportRow[] {
    return shownStockRows(this.stockRows, this.stockFilter)
  }

  // What the figures of each period-bound part are to the dates in the fields.
  get reportFigures(): FiguresPeriod {
    return figuresPeriod(this.reportPeriod, this.period())
  }

  get chartFigures(): FiguresPeriod {
    return figuresPeriod(this.chartPeriod, this.period())
  }

  get historyFigures(): FiguresPeriod {
    return figuresPeriod(this.historyPeriod, this.period())
  }

  private period(): ReportPeriod {
    return { from: this.from, to: this.to }
  }

  // ---- the frame ----

  mount(): Promise<void> {
    return this.loadRevenue()
  }

  selectTab(tab: ReportsTab): Promise<void> {
    this.tab = tab
    if (tab === 'revenue') return this.loadRevenue()
    if (tab === 'stock') return this.stockRows.length === 0 ? this.loadStock() : Promise.resolve()
    const loads: Promise<void>[] = []
    if (this.historyUsers.length === 0) loads.push(this.loadHistoryLists())
    if (!this.historyLoaded) loads.push(this.loadHistory())
    return Promise.all(loads).then(() => undefined)
  }

  reloadActive(): Promise<void> {
    if (this.tab === 'stock') return this.loadStock()
    if (this.tab === 'history') return this.loadHistory()
    return this.loadRevenue()
  }

  applyPreset(preset: PeriodPreset): Promise<void> {
    const period = presetPeriod(preset, this.deps.now())
    this.from = period.from
    this.to = period.to
    return this.reloadActive()
  }

  dismissError(): void {
    this.clearError()
  }

  // ---- revenue tab ----

  loadRevenue(): Promise<void> {
    return Promise.all([this.loadReport(), this.loadChart()]).then(() => undefined)
  }

  chooseCashier(cashierId: string): Promise<void> {
    this.cashierId = cashierId
    return this.loadRevenue()
  }

  chooseGrouping(grouping: RevenueGrouping): Promise<void> {
    this.grouping = grouping
    return this.loadChart()
  }

  async loadReport(): Promise<void> {
    const ticket = this.latest.report.begin()
    const { from, to } = this
    const period = this.period()
    const cashierId = orNull(this.cashierId)
    this.revenueLoading = true
    this.clearError()
    try {
      if (this.users.length === 0) {
        try {
          this.users = await this.deps.commands.getUsers()
        } catch {
          // The filter then offers "all" only; the next load asks again.
        }
      }
      const report = await this.deps.commands.getRevenue(from, to, cashierId)
      if (this.latest.report.isLatest(ticket)) {
        this.report = Object.freeze(report)
        this.productRows = Object.freeze(topProducts(report.products))
        this.reportPeriod = period
      }
    } catch (failure) {
      if (this.latest.report.isLatest(ticket)) this.showError(failure)
    } finally {
      if (this.latest.report.isLatest(ticket)) this.revenueLoading = false
    }
  }

  async loadChart(): Promise<void> {
    const ticket = this.latest.chart.begin()
    const args = [this.from, this.to, this.grouping, orNull(this.cashierId)] as const
    const period = this.period()
    this.chartLoading = true
    this.clearError()
    try {
      const points = await this.deps.commands.getRevenueChart(...args)
      if (this.latest.chart.isLatest(ticket)) {
        this.chartPoints = Object.freeze(points)
        this.chartPeriod = period
      }
    } catch (failure) {
      if (this.latest.chart.isLatest(ticket)) this.showError(failure)
    } finally {
      if (this.latest.chart.isLatest(ticket)) this.chartLoading = false
    }
  }

  // ---- stock tab ----

  async loadStock(): Promise<void> {
    const ticket = this.latest.stock.begin()
    this.stockLoading = true
    this.clearError()
    try {
      const rows = await this.deps.commands.getStockReport()
      if (this.latest.stock.isLatest(ticket)) {
        this.stockRows = Object.freeze(rows)
        this.stock = stockSummary(rows)
      }
    } catch (failure) {
      if (this.latest.stock.isLatest(ticket)) this.showError(failure)
    } finally {
      if (this.latest.stock.isLatest(ticket)) this.stockLoading = false
    }
  }

  chooseStockFilter(filter: StockFilter): void {
    this.stockFilter = filter
  }

  // ---- history tab ----

  // A filter only changes what the next history load asks for.
  setHistoryFilter(key: keyof HistoryFilters, value: string): void {
    this.filters = { ...this.filters, [key]: value }
  }

  async loadHistoryLists(): Promise<void> {
    try {
      const [users, methods] = await Promise.all([
        this.deps.commands.getUsers(),
        this.deps.commands.getPaymentMethods(),
      ])
      this.historyUsers = users
      this.paymentMethods = methods.filter((method) => method.is_active)
    } catch {
      // Both lists stay empty and are asked for again at the next visit of the tab.
    }
  }

  async loadHistory(): Promise<void> {
    const ticket = this.latest.history.begin()
    const { filters } = this
    const args = [
      this.from,
      this.to,
      orNull(filters.cashierId),
      orNull(filters.paymentMethodId),
      amountBound(filters.amountMin),
      amountBound(filters.amountMax),
    ] as const
    const period = this.period()
    this.historyLoading = true
    this.clearError()
    try {
      const rows = await this.deps.commands.listSalesHistory(...args)
      if (this.latest.history.isLatest(ticket)) {
        this.historyRows = Object.freeze(rows)
        this.historyLoaded = true
        this.historyPeriod = period
      }
    } catch (failure) {
      if (this.latest.history.isLatest(ticket)) this.showError(failure)
    } finally {
      if (this.latest.history.isLatest(ticket)) this.historyLoading = false
    }
  }

  openSale(saleId: string): void {
    this.openSaleId = saleId
  }

  closeSale(): void {
    this.openSaleId = null
  }

  // A return made from the sale's detail changes the history and the revenue, not the stock rows shown.
  returnCompleted(): Promise<void> {
    return Promise.all([this.loadHistory(), this.loadRevenue()]).then(() => undefined)
  }
}
