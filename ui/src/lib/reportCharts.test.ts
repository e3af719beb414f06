import { describe, expect, it } from 'vitest'
import {
  BAR_COLOUR,
  DOUGHNUT_PALETTE,
  axisTick,
  barLabel,
  barSeries,
  chartNumber,
  doughnutSeries,
  sameSeries,
  segmentColours,
  tooltipMoney,
} from './reportCharts'

const plain = (text: string) => text.replace(/[\u00a0\u202f]/g, ' ')

describe('chart labels and colours', () => {
  it.each([
    ['a month as month.year', '2026-03', 'month', '03.26'],
    ['December of another century', '1999-12', 'month', '12.99'],
    ['a day as day.month', '2026-03-05', 'day', '05.03'],
    ['the last day of a year', '2026-12-31', 'day', '31.12'],
    ['a day key under the month grouping is not a month', '2026-03-05', 'month', '2026-03-05'],
    ['a month key under the day grouping is not a day', '2026-03', 'day', '2026-03'],
    ['anything else unchanged', 'week 11', 'day', 'week 11'],
  ] as const)('bar label: %s', (_, period, grouping, label) => {
    expect(barLabel(period, grouping)).toBe(label)
  })

  it.each([
    ['a decimal text', '1500.50', 1500.5],
    ['negative', '-250.50', -250.5],
    ['not a number', 'abc', 0],
    ['empty', '', 0],
    ['infinite', 'Infinity', 0],
  ])('chart value: %s', (_, text, value) => {
    expect(chartNumber(text)).toBe(value)
  })

  it('colours segments in the palette order and starts again after the seventh', () => {
    const colours = segmentColours(9)
    expect(colours.slice(0, 7)).toEqual([...DOUGHNUT_PALETTE])
    expect(colours[7]).toBe('#2563eb')
    expect(colours[8]).toBe('#16a34a')
    expect(segmentColours(0)).toEqual([])
  })

  it('builds the bar series in the order received, with labels of the grouping', () => {
    const points = [
      { period: '2026-03-14', revenue: '1000.00' },
      { period: '2026-03-02', revenue: '-250.5' },
      { period: '2026-03-20', revenue: 'junk' },
    ]
    expect(barSeries(points, 'day')).toEqual({ labels: ['14.03', '02.03', '20.03'], values: [1000, -250.5, 0] })
    expect(barSeries([{ period: '2026-03', revenue: '7' }], 'month')).toEqual({ labels: ['03.26'], values: [7] })
    expect(BAR_COLOUR).toBe('#4F46E5')
  })

  it('builds a doughnut series of names against amounts', () => {
    expect(doughnutSeries(['Наличные', 'Kaspi'], ['1200.00', 'x'])).toEqual({ labels: ['Наличные', 'Kaspi'], values: [1200, 0] })
  })

  it.each([
    [1234.5, 'ru', '1 234,50 ₸'],
    [0, 'ru', '0,00 ₸'],
    [-5, 'kk', '-5,00 ₸'],
    [10003641.49, 'en', '10,003,641.49 ₸'],
    [0.1 + 0.2, 'ru', '0,30 ₸'],
  ])('tooltip of %d in %s', (value, locale, text) => {
    expect(plain(tooltipMoney(value, locale))).toBe(text)
  })

  it.each([
    [250000, '250 000'],
    [1500.5, '1 500,5'],
    ['2000', '2 000'],
  ])('axis tick of %s', (value, text) => {
    expect(plain(axisTick(value))).toBe(text)
  })
})

describe('a chart drawn again', () => {
  const drawn = { labels: ['14.03', '15.03'], values: [5, 7.5] }
  // [case, the next figures, whether they draw the same chart]
  const cases: [string, { labels: string[]; values: number[] }, boolean][] = [
    ['the same figures in new arrays', { labels: ['14.03', '15.03'], values: [5, 7.5] }, true],
    ['one amount changed', { labels: ['14.03', '15.03'], values: [5, 7.25] }, false],
    ['one label changed', { labels: ['14.03', '16.03'], values: [5, 7.5] }, false],
    ['a figure more', { labels: ['14.03', '15.03', '16.03'], values: [5, 7.5, 0] }, false],
    ['the same figures in another order', { labels: ['15.03', '14.03'], values: [7.5, 5] }, false],
    ['no figures', { labels: [], values: [] }, false],
  ]
  it.each(cases)('%s', (_, next, same) => {
    expect(sameSeries(drawn, next)).toBe(same)
  })
})
