import { describe, expect, it } from 'vitest'
import { reactive, watchEffect } from 'vue'
import type { SalesHistoryRow } from '../api/types'
import type { ReportsScreen } from './reportsScreen'
import { makeScreen, owner, report, sale, settle, shown, stockRow } from './reportsScreen.fixture'
import { cancelRefusal, SaleCancellation } from './saleCancellation'

// A screen and the cancellation over it, both on one set of pending commands.
function makeCancellation() {
  const fake = makeScreen()
  const cancellation = new SaleCancellation(fake.screen, { cancelSale: fake.commands.cancelSale, ...shown })
  return { cancellation, ...fake }
}

describe('sale cancellation', () => {
  it('cancels with the history reason, then reloads history, revenue and stock at once', async () => {
    const { cancellation, screen, pending } = makeCancellation()
    screen.users = [owner]
    cancellation.ask(sale('s1'))
    const done = cancellation.confirm()
    expect(cancellation.cancellingId).toBe('s1')
    cancellation.dismiss() // refused while the cancellation runs
    expect(cancellation.row?.id).toBe('s1')
    pending('cancelSale')[0].resolve({ saleId: 's1', cancellationId: 'c1', status: 'cancelled' })
    await settle()
    expect(pending('cancelSale')[0].args).toEqual(['s1', 'history'])
    expect(cancellation.row).toBeNull()
    expect(cancellation.cancellingId).toBeNull()
    expect(pending('listSalesHistory')).toHaveLength(1)
    expect(pending('getRevenue')).toHaveLength(1)
    expect(pending('getRevenueChart')).toHaveLength(1)
    expect(pending('getStockReport')).toHaveLength(1)
    for (const call of pending('listSalesHistory')) call.resolve([])
    for (const call of pending('getRevenue')) call.resolve(report('0'))
    for (const call of pending('getRevenueChart')) call.resolve([])
    for (const call of pending('getStockReport')) call.resolve([])
    await done
  })

  it('reloads the figures of the very screen the page renders', async () => {
    // The view hands the cancellation its reactive proxy of the screen: what the page reads from the proxy
    // (the history, the net and the stock rows it had loaded before) follows the reloads.
    const { screen: raw, commands, pending } = makeScreen()
    const page = reactive(raw) as ReportsScreen
    page.users = [owner]
    page.historyRows = [sale('s1'), sale('s2')]
    page.report = report('300')
    page.stockRows = [stockRow('p1', '3')]
    const cancellation = new SaleCancellation(page, { cancelSale: commands.cancelSale, ...shown })
    // What a render of the page reads, read again whenever the proxy says it changed.
    let drawn: unknown[] = []
    const draw = () => [page.historyRows.map((row) => row.id), page.report?.total, page.shownStock.map((row) => row.quantity)]
    watchEffect(() => (drawn = draw()), { flush: 'sync' })
    expect(drawn).toEqual([['s1', 's2'], '300', ['3']])

    cancellation.ask(page.historyRows[0])
    const done = cancellation.confirm()
    pending('cancelSale')[0].resolve({ saleId: 's1', cancellationId: 'c1', status: 'cancelled' })
    await settle()
    pending('listSalesHistory')[0].resolve([sale('s2')])
    pending('getRevenue')[0].resolve(report('200'))
    pending('getRevenueChart')[0].resolve([])
    pending('getStockReport')[0].resolve([stockRow('p1', '5')])
    await done
    expect(drawn).toEqual([['s2'], '200', ['5']])
    expect(page.anyLoading).toBe(false)
  })

  it('keeps the question open with the refusal in it, and reads the history again', async () => {
    const { cancellation, screen, pending } = makeCancellation()
    screen.historyRows = [sale('s1'), sale('s2')]
    cancellation.ask(screen.historyRows[1])
    const done = cancellation.confirm()
    pending('cancelSale')[0].reject(new Error('Смена закрыта или не найдена'))
    await settle()
    expect(cancellation.row?.id).toBe('s2')
    expect(cancellation.cancellingId).toBeNull()
    expect(cancellation.error).toBe('shown: Смена закрыта или не найдена')
    expect(screen.errorText).toBe('')
    expect(pending('listSalesHistory')).toHaveLength(1)
    pending('listSalesHistory')[0].resolve([sale('s1'), { ...sale('s2'), shiftStatus: 'closed' }])
    await done
    // The row and the open question both follow the shift as it now stands.
    expect(screen.historyRows.map(cancelRefusal)).toEqual([null, 'reports.cancel_sale.shift_closed'])
    expect(cancellation.row && cancelRefusal(cancellation.row)).toBe('reports.cancel_sale.shift_closed')
    expect(cancellation.error).toBe('shown: Смена закрыта или не найдена')
    cancellation.dismiss()
    expect(cancellation.row).toBeNull()
    expect(cancellation.error).toBe('')
  })

  it('shows under a refusal the sentence naming what failed, until the question is dismissed', async () => {
    const folder = 'Диск заполнен: в папке /home/a/kz.varno.pos не осталось свободного места'
    const refusal = Object.assign(new Error('disk full'), { detail: folder })
    const { cancellation, screen, pending } = makeCancellation()
    screen.errorText = 'an earlier failure'
    cancellation.ask(sale('s1'))
    const done = cancellation.confirm()
    // The banner behind the question is cleared when it is confirmed.
    expect(screen.errorText).toBe('')
    pending('cancelSale')[0].reject(refusal)
    await settle()
    expect([cancellation.error, cancellation.errorDetail]).toEqual(['shown: disk full', folder])
    pending('listSalesHistory')[0].resolve([sale('s1')])
    await done
    cancellation.dismiss()
    expect([cancellation.error, cancellation.errorDetail]).toEqual(['', ''])
  })

  it('forgets a refusal when another sale is asked about', async () => {
    const { cancellation, pending } = makeCancellation()
    cancellation.ask(sale('s2'))
    const done = cancellation.confirm()
    pending('cancelSale')[0].reject(new Error('busy'))
    await settle()
    pending('listSalesHistory')[0].resolve([])
    await done
    // The sale left the list meanwhile: the question keeps the row it was asked about.
    expect(cancellation.row?.id).toBe('s2')
    cancellation.ask(sale('s3'))
    expect(cancellation.error).toBe('')
  })

  // [case, the row's shift, the refusal]
  const refusals: [string, SalesHistoryRow['shiftStatus'], string | null][] = [
    ['sold in a shift still open', 'open', null],
    ['sold in a shift closed since, whoever works now', 'closed', 'reports.cancel_sale.shift_closed'],
  ]
  it.each(refusals)('a sale %s', (_name, shiftStatus, expected) => {
    expect(cancelRefusal({ ...sale('s'), shiftStatus })).toBe(expected)
  })

  it('asks nothing but the history to know which sales can be cancelled', async () => {
    const { screen, pending, calls } = makeScreen()
    void screen.loadHistory()
    pending('listSalesHistory')[0].resolve([{ ...sale('s1'), shiftStatus: 'closed' }, sale('s2')])
    await settle()
    expect(calls.map((c) => c.name)).toEqual(['listSalesHistory'])
    expect(screen.historyRows.map(cancelRefusal)).toEqual(['reports.cancel_sale.shift_closed', null])
  })
})
