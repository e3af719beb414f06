import { describe, expect, it } from 'vitest'
import { isReactive, reactive } from 'vue'
import type { PaymentMethod } from '../api/types'
import { ReportsScreen } from './reportsScreen'
import { fakeCommands, makeScreen, owner, report, sale, settle, stockRow } from './reportsScreen.fixture'
import { ALMATY, useZone } from './zones.fixture'

const method = (id: string, active: boolean): PaymentMethod => ({
  id,
  name: id,
  is_cash: false,
  is_active: active,
  created_at: '2026-01-01T00:00:00Z',
})

describe('reports screen: latest answers only', () => {
  it('keeps the newer report when two are answered out of order', async () => {
    const { screen, pending } = makeScreen()
    void screen.loadReport()
    await settle()
    pending('getUsers')[0].resolve([owner])
    await settle()
    void screen.loadReport()
    await settle()
    const [older, newer] = pending('getRevenue')
    newer.resolve(report('200'))
    await settle()
    expect(screen.report?.total).toBe('200')
    expect(screen.revenueLoading).toBe(false)
    older.resolve(report('100'))
    await settle()
    expect(screen.report?.total).toBe('200')
  })

  it('ignores a late failure of an older request and keeps the loading flag of the newer one', async () => {
    const { screen, pending } = makeScreen()
    void screen.loadChart()
    void screen.loadChart()
    const [older, newer] = pending('getRevenueChart')
    older.reject(new Error('late'))
    await settle()
    expect(screen.errorText).toBe('')
    expect(screen.chartLoading).toBe(true)
    newer.resolve([{ period: '2026-03-14', revenue: '5' }])
    await settle()
    expect(screen.chartPoints).toEqual([{ period: '2026-03-14', revenue: '5' }])
    expect(screen.chartLoading).toBe(false)
  })

  it.each([
    ['stock', (s: ReportsScreen) => s.loadStock(), 'getStockReport', [stockRow('old')], [stockRow('new')], (s: ReportsScreen) => s.stockRows],
    ['history', (s: ReportsScreen) => s.loadHistory(), 'listSalesHistory', [sale('old')], [sale('new')], (s: ReportsScreen) => s.historyRows],
  ] as const)('keeps the newer %s rows', async (_, load, command, oldRows, newRows, held) => {
    const { screen, pending } = makeScreen()
    void load(screen)
    void load(screen)
    const [older, newer] = pending(command)
    newer.resolve(newRows)
    await settle()
    older.resolve(oldRows)
    await settle()
    expect(held(screen)).toEqual(newRows)
  })

  it('keeps the shown figures after a failure and shows its text', async () => {
    const { screen, pending } = makeScreen()
    screen.users = [owner]
    void screen.loadReport()
    pending('getRevenue')[0].resolve(report('300'))
    await settle()
    void screen.loadReport()
    pending('getRevenue')[1].reject(new Error('to must be after from'))
    await settle()
    expect(screen.report?.total).toBe('300')
    expect(screen.errorText).toBe('shown: to must be after from')
  })
  it('shows under a failure the sentence naming what failed, until the next try', async () => {
    const folder = 'Диск заполнен: в папке /home/a/kz.varno.pos не осталось свободного места'
    const refusal = Object.assign(new Error('disk full'), { detail: folder })
    const { screen, pending } = makeScreen()
    screen.users = [owner]
    void screen.loadReport()
    pending('getRevenue')[0].reject(refusal)
    await settle()
    expect([screen.errorText, screen.errorDetail]).toEqual(['shown: disk full', folder])
    void screen.loadReport()
    expect([screen.errorText, screen.errorDetail]).toEqual(['', ''])
  })
})

describe('reports screen: period and loads', () => {
  it('starts from one reading of the clock and loads report and chart for it', async () => {
    // Both ends come from one reading, and the period goes out as it is.
    let readings = 0
    const fake = fakeCommands()
    const screen = new ReportsScreen({
      commands: fake.commands,
      describe: String,
      now: () => {
        readings += 1
        return new Date('2026-02-28T19:30:00Z')
      },
    })
    expect(readings).toBe(1)
    void screen.mount()
    await settle()
    fake.pending('getUsers')[0].resolve([owner])
    await settle()
    expect(fake.pending('getRevenue')[0].args).toEqual([screen.from, screen.to, null])
    expect(fake.pending('getRevenueChart')[0].args).toEqual([screen.from, screen.to, 'day', null])
    expect(screen.to).toBe('2026-02-28')
  })

  it('sends the chosen cashier to both, and the grouping to the chart only', async () => {
    const { screen, pending } = makeScreen()
    screen.users = [owner]
    void screen.chooseCashier('u7')
    expect(pending('getRevenue')[0].args[2]).toBe('u7')
    expect(pending('getRevenueChart')[0].args[3]).toBe('u7')
    void screen.chooseGrouping('month')
    expect(pending('getRevenueChart')[1].args).toEqual(['2026-03-01', '2026-03-14', 'month', 'u7'])
    expect(pending('getRevenue')).toHaveLength(1)
  })

  it('a preset sets the period and reloads only the active tab', async () => {
    const { screen, pending } = makeScreen(new Date('2026-03-14T09:00:00Z'))
    screen.tab = 'history'
    screen.filters = { cashierId: 'u2', paymentMethodId: 'pm1', amountMin: 1000, amountMax: '' }
    void screen.applyPreset('today')
    expect(pending('listSalesHistory')[0].args).toEqual(['2026-03-14', '2026-03-14', 'u2', 'pm1', '1000', null])
    expect(pending('getRevenue')).toHaveLength(0)
    expect(pending('getStockReport')).toHaveLength(0)
  })

  it('switches tabs: revenue always reloads, stock only while empty, history until loaded once', async () => {
    const { screen, pending } = makeScreen()
    void screen.selectTab('stock')
    pending('getStockReport')[0].resolve([])
    await settle()
    void screen.selectTab('stock')
    expect(pending('getStockReport')).toHaveLength(2) // none were held
    pending('getStockReport')[1].resolve([stockRow('a')])
    await settle()
    void screen.selectTab('stock')
    expect(pending('getStockReport')).toHaveLength(2)

    void screen.selectTab('history')
    expect(pending('getUsers')).toHaveLength(1)
    expect(pending('getPaymentMethods')).toHaveLength(1)
    pending('listSalesHistory')[0].reject(new Error('offline'))
    pending('getUsers')[0].resolve([owner])
    pending('getPaymentMethods')[0].resolve([method('cash', true), method('old', false)])
    await settle()
    expect(screen.paymentMethods.map((m) => m.id)).toEqual(['cash'])
    void screen.selectTab('history')
    expect(pending('listSalesHistory')).toHaveLength(2) // the failed load is tried again
    expect(pending('getUsers')).toHaveLength(1) // the lists are held
    pending('listSalesHistory')[1].resolve([sale('s1')])
    await settle()
    void screen.selectTab('history')
    expect(pending('listSalesHistory')).toHaveLength(2)

    void screen.selectTab('revenue')
    void screen.selectTab('revenue')
    expect(pending('getRevenueChart')).toHaveLength(2)
  })

  it('freezes every answer, so the view\'s reactive proxy stays out of its rows', async () => {
    const { screen: raw, pending } = makeScreen()
    const page = reactive(raw) as ReportsScreen
    page.users = [owner]
    void page.loadRevenue()
    void page.loadStock()
    void page.loadHistory()
    pending('getRevenue')[0].resolve(report('5'))
    pending('getRevenueChart')[0].resolve([{ period: '2026-03-14', revenue: '5' }])
    pending('getStockReport')[0].resolve([stockRow('a')])
    pending('listSalesHistory')[0].resolve([sale('s1')])
    await settle()
    const answers = [page.report, page.productRows, page.chartPoints, page.stockRows, page.historyRows]
    expect(answers.map((answer) => [Object.isFrozen(answer), isReactive(answer)])).toEqual(answers.map(() => [true, false]))
    expect(isReactive(page.historyRows[0])).toBe(false)
  })

  it('filters the stock rows without loading anything', () => {
    const { screen, calls } = makeScreen()
    screen.stockRows = [stockRow('a'), { ...stockRow('b'), status: 'out_of_stock', quantity: '0' }]
    screen.chooseStockFilter('out_of_stock')
    expect(screen.shownStock.map((r) => r.productId)).toEqual(['b'])
    screen.chooseStockFilter('all')
    expect(screen.shownStock).toHaveLength(2)
    expect(calls).toHaveLength(0)
  })
})

describe('reports screen: a return from the sale detail', () => {
  it('reloads history and revenue but not stock', () => {
    const { screen, pending } = makeScreen()
    screen.users = [owner]
    screen.openSale('s3')
    void screen.returnCompleted()
    expect(pending('listSalesHistory')).toHaveLength(1)
    expect(pending('getRevenue')).toHaveLength(1)
    expect(pending('getStockReport')).toHaveLength(0)
    expect(screen.openSaleId).toBe('s3')
  })
})

describe('reports screen: the shop\'s own day', () => {
  useZone(ALMATY)

  it('opens just after midnight on the first of a month on that one day, and loads it', async () => {
    // 00:30 on 1 March in Almaty is still 28 February in UTC.
    const fake = fakeCommands()
    const screen = new ReportsScreen({ commands: fake.commands, describe: String, now: () => new Date('2026-02-28T19:30:00Z') })
    void screen.mount()
    await settle()
    fake.pending('getUsers')[0].resolve([owner])
    await settle()
    expect(fake.pending('getRevenue')[0].args).toEqual(['2026-03-01', '2026-03-01', null])
    expect(fake.pending('getRevenueChart')[0].args).toEqual(['2026-03-01', '2026-03-01', 'day', null])
    fake.pending('getRevenue')[0].resolve(report('64'))
    await settle()
    expect(screen.errorText).toBe('')
    expect(screen.report?.total).toBe('64')
  })
})
