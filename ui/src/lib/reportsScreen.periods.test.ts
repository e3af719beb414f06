// Figures under the dates they were computed for: the revenue report, the chart and the history each keep
// their own period, and the screen says when the dates name another.
import { describe, expect, it } from 'vitest'
import type { FiguresPeriod } from './periods'
import { makeScreen, owner, report, settle } from './reportsScreen.fixture'

describe('reports screen: figures under the dates they were computed for', () => {
  const P1 = { from: '2026-03-01', to: '2026-03-14' }
  const P2 = { from: '2026-03-13', to: '2026-03-13' }
  const P3 = { from: '2026-02-01', to: '2026-02-28' }
  type Step = ['type', { from: string; to: string }] | ['load'] | ['answer'] | ['fail']
  // [case, steps after the figures of P1 were answered, what the figures are to the fields then]
  const cases: [string, Step[], FiguresPeriod][] = [
    ['the period answered', [], { kind: 'current' }],
    ['the dates changed, nothing loaded', [['type', P2]], { kind: 'earlier', period: P1 }],
    ['the dates changed, their load running', [['type', P2], ['load']], { kind: 'earlier', period: P1 }],
    ['the new dates answered', [['type', P2], ['load'], ['answer']], { kind: 'current' }],
    ['the load of the new dates failed', [['type', P2], ['load'], ['fail']], { kind: 'earlier', period: P1 }],
    ['the dates typed back to those of the figures', [['type', P2], ['type', P1]], { kind: 'current' }],
    ['the same dates loaded again and failed', [['load'], ['fail']], { kind: 'current' }],
    ['dates changed while a load ran: its answer is the earlier one', [['type', P2], ['load'], ['type', P3], ['answer']], { kind: 'earlier', period: P2 }],
    ['a text that names no date', [['type', { from: '31.02.2026', to: P1.to }]], { kind: 'earlier', period: P1 }],
  ]

  async function run(tab: 'revenue' | 'history', steps: Step[]) {
    const fake = makeScreen()
    const { screen, calls } = fake
    screen.users = [owner]
    screen.from = P1.from
    screen.to = P1.to
    const answered = new Set<unknown>()
    const answerAll = async (ok: boolean) => {
      await settle()
      for (const call of calls) {
        if (answered.has(call)) continue
        answered.add(call)
        if (!ok) call.reject(new Error('offline'))
        else if (call.name === 'getRevenue') call.resolve(report('1'))
        else call.resolve([])
      }
      await settle()
    }
    const load = () => (tab === 'revenue' ? screen.loadRevenue() : screen.loadHistory())
    void load()
    await answerAll(true)
    for (const step of steps) {
      if (step[0] === 'type') {
        screen.from = step[1].from
        screen.to = step[1].to
      } else if (step[0] === 'load') void load()
      else await answerAll(step[0] === 'answer')
    }
    return screen
  }

  it.each(cases)('revenue: %s', async (_name, steps, expected) => {
    const screen = await run('revenue', steps)
    expect(screen.reportFigures).toEqual(expected)
    expect(screen.chartFigures).toEqual(expected)
  })

  it.each(cases)('history: %s', async (_name, steps, expected) => {
    const screen = await run('history', steps)
    expect(screen.historyFigures).toEqual(expected)
  })

  it('marks nothing before the first answer, whatever the dates', () => {
    const { screen } = makeScreen()
    screen.from = P2.from
    expect([screen.reportFigures, screen.chartFigures, screen.historyFigures]).toEqual([
      { kind: 'none' },
      { kind: 'none' },
      { kind: 'none' },
    ])
  })

  it('keeps the chart’s own period when only the report’s load of new dates succeeds', async () => {
    const { screen, pending } = makeScreen()
    screen.users = [owner]
    void screen.loadRevenue()
    await settle()
    pending('getRevenue')[0].resolve(report('1'))
    pending('getRevenueChart')[0].resolve([])
    await settle()
    const first = { from: screen.from, to: screen.to }
    screen.from = P3.from
    screen.to = P3.to
    void screen.loadRevenue()
    await settle()
    pending('getRevenue')[1].resolve(report('2'))
    pending('getRevenueChart')[1].reject(new Error('offline'))
    await settle()
    expect(screen.reportFigures).toEqual({ kind: 'current' })
    expect(screen.chartFigures).toEqual({ kind: 'earlier', period: first })
  })
})
