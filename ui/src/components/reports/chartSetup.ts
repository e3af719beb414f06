// The chart library as the reports screen uses it: only the bar and doughnut charts with the scales,
// tooltip and legend they need are registered, so nothing else of the library is bundled. Imported only
// by the chart components, which load with the reports screen.
import {
  ArcElement,
  BarController,
  BarElement,
  CategoryScale,
  Chart,
  DoughnutController,
  Legend,
  LinearScale,
  Tooltip,
} from 'chart.js'

Chart.register(BarController, BarElement, CategoryScale, LinearScale, DoughnutController, ArcElement, Tooltip, Legend)

Chart.defaults.font.family = 'Inter, system-ui, -apple-system, sans-serif'
Chart.defaults.color = '#1a2340'
// Figures appear at once: the screen redraws on every load and a person compares numbers, not motion.
Chart.defaults.animation = false
Chart.defaults.responsive = true
Chart.defaults.maintainAspectRatio = false

export { Chart }
