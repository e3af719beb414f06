// The clock in the sales screen's header: the local time (the system's zone) as two-digit hour and
// minute, refreshed every 30 s from when the screen starts it until the screen goes.
import { onBeforeUnmount, ref } from 'vue'
import { localClockText } from '../lib/localTime'

const CLOCK_REFRESH_MS = 30_000

export function useClock() {
  const clock = ref('')
  let timer: ReturnType<typeof setInterval> | null = null

  function tick(): void {
    clock.value = localClockText(new Date())
  }

  function start(): void {
    tick()
    timer = setInterval(tick, CLOCK_REFRESH_MS)
  }

  onBeforeUnmount(() => {
    if (timer !== null) clearInterval(timer)
  })

  return { clock, start }
}
