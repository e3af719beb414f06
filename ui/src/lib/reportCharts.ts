// What the revenue tab's two charts draw: the bar labels of a grouping, the segment colours, the numbers a
// chart library takes, and the texts of tooltips and axis ticks. No chart library here: the chart
// components hand these to it, and the same figures fill the data tables beside the canvases.
import type { RevenueChartPoint, RevenueGrouping } from '../api/types'
import { formatMoney } from './money'

export const BAR_COLOUR = '#4F46E5'

export const DOUGHNUT_PALETTE = ['#2563eb', '#16a34a', '#f59e0b', '#dc2626', '#7c3aed', '#0891b2', '#4b5563'] as const

// "2026-03" → "03.26" by month, "2026-03-14" → "14.03" by day; any other text unchanged.
export function barLabel(period: string, grouping: RevenueGrouping): string {
  if (grouping === 'month') {
    const month = /^\d{2}(\d{2})-(\d{2})$/.exec(period)
    return month ? `${month[2]}.${month[1]}` : period
  }
  const day = /^\d{4}-(\d{2})-(\d{2})$/.exec(period)
  return day ? `${day[2]}.${day[1]}` : period
}

// A chart draws numbers: an amount text that does not read as one draws as 0.
export function chartNumber(value: string): number {
  const number = value.trim() === '' ? Number.NaN : Number(value)
  return Number.isFinite(number) ? number : 0
}

// One colour per segment, the palette again from its start after the seventh.
export function segmentColours(count: number): string[] {
  return Array.from({ length: count }, (_, i) => DOUGHNUT_PALETTE[i % DOUGHNUT_PALETTE.length])
}

let tickFormat: Intl.NumberFormat | null = null

// A drawn figure's amount, written as money is everywhere in the language; the chart hands over the
// number it drew, whose shortest text is the amount it was read from.
export function tooltipMoney(value: number, locale: string): string {
  return formatMoney(String(value), locale)
}

export function axisTick(value: number | string): string {
  tickFormat ??= new Intl.NumberFormat('ru-KZ')
  const number = typeof value === 'number' ? value : chartNumber(value)
  return tickFormat.format(number)
}

export interface ChartSeries {
  labels: string[]
  values: number[]
}

export function barSeries(points: readonly RevenueChartPoint[], grouping: RevenueGrouping): ChartSeries {
  return {
    labels: points.map((p) => barLabel(p.period, grouping)),
    values: points.map((p) => chartNumber(p.revenue)),
  }
}

// Whether two series draw the same chart: the same labels with the same numbers, in the same order.
export function sameSeries(a: ChartSeries, b: ChartSeries): boolean {
  const same = (x: readonly unknown[], y: readonly unknown[]) => x.length === y.length && x.every((v, i) => Object.is(v, y[i]))
  return same(a.labels, b.labels) && same(a.values, b.values)
}

export function doughnutSeries(labels: readonly string[], amounts: readonly string[]): ChartSeries {
  return { labels: [...labels], values: amounts.map(chartNumber) }
}
