// The owner's cancellation of a sale from the reports screen's history, without Vue: the question, the
// refusal shown inside it, and the reloads it asks for afterwards. It takes the screen it reloads, and the
// view hands it the very object it renders (its reactive proxy), so the figures the page shows and those a
// cancellation reloads are one object: a screen built beside it, or one reached around the proxy, would
// reload figures nobody sees.
import type { SalesHistoryRow } from '../api/types'

// The history's cancellations carry this reason; the screen asks for none.
export const CANCEL_REASON = 'history'

// The back end cancels a sale only while the shift it was sold in is open, and each history row says how
// that shift stood when the list was read. Answers why the sale cannot be cancelled as a message key, or
// null. A shift closed after the list was read is refused by the back end, which says so in the question.
export function cancelRefusal(row: SalesHistoryRow): string | null {
  return row.shiftStatus === 'open' ? null : 'reports.cancel_sale.shift_closed'
}

// What a cancellation needs of the screen: the history it follows, the loads of the figures a cancelled
// sale changes, and the banner it clears.
export interface CancelledSaleScreen {
  readonly historyRows: readonly SalesHistoryRow[]
  loadHistory(): Promise<void>
  loadRevenue(): Promise<void>
  loadStock(): Promise<void>
  dismissError(): void
}

export interface SaleCancellationDeps {
  cancelSale(saleId: string, reason: string): Promise<unknown>
  // The text a refusal shows in the question.
  describe: (failure: unknown) => string
  // The back end's sentence naming what it refused, shown under that text ('' for none).
  detail?: (failure: unknown) => string
}

export class SaleCancellation {
  // The sale the open question is about; null while none is open.
  row: SalesHistoryRow | null = null
  cancellingId: string | null = null
  // Why the sale of the open question was not cancelled; '' while nothing was refused.
  error = ''
  errorDetail = ''

  private readonly screen: CancelledSaleScreen
  private readonly deps: SaleCancellationDeps

  constructor(screen: CancelledSaleScreen, deps: SaleCancellationDeps) {
    this.screen = screen
    this.deps = deps
  }

  ask(row: SalesHistoryRow): void {
    this.row = row
    this.forgetRefusal()
  }

  dismiss(): void {
    if (this.cancellingId !== null) return
    this.row = null
    this.forgetRefusal()
  }

  // Answers once the cancellation and the reloads after it have ended.
  async confirm(): Promise<void> {
    const row = this.row
    if (row === null || this.cancellingId !== null) return
    this.cancellingId = row.id
    this.screen.dismissError()
    this.forgetRefusal()
    let reloads: Promise<unknown> = Promise.resolve()
    try {
      await this.deps.cancelSale(row.id, CANCEL_REASON)
      this.row = null
      // The cancelled sale leaves the history; the net revenue and the stock change with it.
      reloads = Promise.all([this.screen.loadHistory(), this.screen.loadRevenue(), this.screen.loadStock()])
    } catch (failure) {
      this.error = this.deps.describe(failure)
      this.errorDetail = this.deps.detail?.(failure) ?? ''
      // The refusal may say the sale's shift has closed meanwhile: the history is read again, so its
      // row, and the question while it stands open, show the sale as the back end now knows it.
      reloads = this.screen.loadHistory().then(() => this.follow(row.id))
    } finally {
      this.cancellingId = null
    }
    await reloads
  }

  private follow(saleId: string): void {
    if (this.row?.id !== saleId) return
    this.row = this.screen.historyRows.find((row) => row.id === saleId) ?? this.row
  }

  private forgetRefusal(): void {
    this.error = ''
    this.errorDetail = ''
  }
}
