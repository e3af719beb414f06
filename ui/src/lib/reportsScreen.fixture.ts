// The reports screen under test: its commands answered when and how a test chooses, a clock fixed at a
// moment of 14 March 2026, and the records the tests hand it.
import type { RevenueReport, SalesHistoryRow, User } from '../api/types'
import { ReportsScreen, type ReportsCommands } from './reportsScreen'

// Every command call waits until the test answers it, in whatever order the test chooses.
export interface Call {
  name: keyof ReportsCommands
  args: unknown[]
  resolve(value: unknown): void
  reject(error: unknown): void
}

export function fakeCommands() {
  const calls: Call[] = []
  const handler = (name: keyof ReportsCommands) => (...args: unknown[]) =>
    new Promise((resolve, reject) => calls.push({ name, args, resolve, reject }))
  const names: (keyof ReportsCommands)[] = [
    'getUsers',
    'getPaymentMethods',
    'getRevenue',
    'getRevenueChart',
    'getStockReport',
    'listSalesHistory',
    'cancelSale',
  ]
  const commands = Object.fromEntries(names.map((n) => [n, handler(n)])) as unknown as ReportsCommands
  const pending = (name: keyof ReportsCommands) => calls.filter((c) => c.name === name)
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
export function makeScreen(now = new Date('2026-03-14T09:00:00Z')) {
  const fake = fakeCommands()
  const screen = new ReportsScreen({
    commands: fake.commands,
    describe: (e) => `shown: ${(e as Error).message}`,
    detail: (e) => (e as { detail?: string }).detail ?? '',
    now: () => now,
  })
  return { screen, ...fake }
}
