// A chart drawn on a canvas of a component: made when the component mounts, updated in place when its
// figures change (rather than rebuilt, which would flash), destroyed with the component. A load that
// answers the figures already drawn (the same period loaded again) draws nothing again.
import { onBeforeUnmount, onMounted, shallowRef, toValue, watch, type Ref, type WatchSource } from 'vue'
import type { ChartConfiguration, ChartType } from 'chart.js'
import { sameSeries, type ChartSeries } from '../../lib/reportCharts'
import { Chart } from './chartSetup'

export function useChart<K extends ChartType>(
  canvas: Ref<HTMLCanvasElement | null>,
  config: () => ChartConfiguration<K>,
  figures: WatchSource<ChartSeries>,
  update: (chart: Chart<K>, next: ChartSeries) => void,
): void {
  const chart = shallowRef<Chart<K> | null>(null)
  let drawn: ChartSeries | null = null

  onMounted(() => {
    if (!canvas.value) return
    chart.value = new Chart(canvas.value, config())
    drawn = toValue(figures)
  })

  watch(figures, (next) => {
    const shown = chart.value
    if (!shown || (drawn !== null && sameSeries(drawn, next))) return
    update(shown, next)
    shown.update()
    drawn = next
  })

  onBeforeUnmount(() => {
    chart.value?.destroy()
    chart.value = null
  })
}
