// A chart drawn on a canvas of a component: made when the component mounts, updated in place when its
// figures change (rather than rebuilt, which would flash), destroyed with the component.
import { onBeforeUnmount, onMounted, shallowRef, watch, type Ref, type WatchSource } from 'vue'
import type { ChartConfiguration, ChartType } from 'chart.js'
import { Chart } from './chartSetup'

export function useChart<K extends ChartType, S>(
  canvas: Ref<HTMLCanvasElement | null>,
  config: () => ChartConfiguration<K>,
  figures: WatchSource<S>,
  update: (chart: Chart<K>, next: S) => void,
): void {
  const chart = shallowRef<Chart<K> | null>(null)

  onMounted(() => {
    if (canvas.value) chart.value = new Chart(canvas.value, config())
  })

  watch(figures, (next) => {
    const drawn = chart.value
    if (!drawn) return
    update(drawn, next)
    drawn.update()
  })

  onBeforeUnmount(() => {
    chart.value?.destroy()
    chart.value = null
  })
}
