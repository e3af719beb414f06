// The reports screen under test, and the sale cancellation over it: their commands answered when and how
// a test chooses, a clock fixed at a moment of 14 March 2026, and the records the tests hand them.
import type { RevenueReport, SalesHistoryRow, StockReportRow, User } from '../api/types'
import { ReportsScreen, type ReportsCommands } from './reportsScreen'
import type { SaleCancellationDeps } from './saleCancellation'

type Commands = ReportsCommands & Pick<SaleCancellationDeps, 'cancelSale'>

// Every command call waits until the test answers it, in whatever order the test chooses.
export interface Call {
  name: keyof Commands
  args: unknown[]
  resolve(value: unknown): void
  reject(error: unknown): void
}

export function fakeCommands() {
  const calls: Call[] = []
  const handler = (name: keyof Commands) => (...args: unknown[]) =>
    new Promise((resolve, reject) => calls.push({ name, args, resolve, reject }))
  const names: (keyof Commands)[] = [
    'getUsers',
    'getPaymentMethods',
    'getRevenue',
    'getRevenueChart',
    'getStockReport',
    'listSalesHistory',
    'cancelSale',
  ]
  const commands = Object.fromEntries(names.map((n) => [n, handler(n)])) as unknown as Commands
  const pending = (name: keyof Commands) => calls.filter((c) => c.name === name)
  return { commands, calls, pending }
}

export const settle = () => new Promise((r) => setTimeout(r, 0))

export function report(total: string): RevenueReport {
  return {
    total,
    grossTotal: total,
    returnsTotal: '0',
    salesCount: 1,
    returnsCount: 0,
    averageCheck: total,
    comparison: null,
    byPaymentMethod: [],
    byCashier: [],
    shifts: [],
    products: [],
    periodFrom: '2026-03-01',
    periodTo: '2026-03-14',
  }
}

export const owner: User = { id: 'u1', name: 'Owner', role: 'owner', created_at: '2026-01-01T00:00:00Z', needs_pin_setup: false }
export const sale = (id: string, hasReturn = false): SalesHistoryRow => ({
  id,
  createdAt: '2026-03-14T10:00:00Z',
  total: '100',
  cashierId: 'u1',
  cashierName: 'Owner',
  hasReturn,
  status: 'completed',
  shiftStatus: 'open',
})
export const stockRow = (id: string, quantity = '2'): StockReportRow => ({
  productId: id,
  productName: id,
  barcode: null,
  unitName: 'шт',
  quantity,
  avgCost: '5',
  minStock: '1',
  stockValue: '10',
  status: 'in_stock',
})

// What a failure shows, and the detail under it, in every test.
export const shown = {
  describe: (e: unknown) => `shown: ${(e as Error).message}`,
  detail: (e: unknown) => (e as { detail?: string }).detail ?? '',
}

export function makeScreen(now = new Date('2026-03-14T09:00:00Z')) {
  const fake = fakeCommands()
  const screen = new ReportsScreen({ commands: fake.commands, ...shown, now: () => now })
  return { screen, ...fake }
}
