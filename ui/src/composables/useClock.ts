// The present for the clocks a screen shows, refreshed on the local wall clock's :00 and :30 from when the
// screen starts it until the screen goes, so a new minute shows within moments of its start.
import { computed, onBeforeUnmount, ref } from 'vue'
import { localClockText, wallClock } from '../lib/localTime'
import { browserTickTimers, startWallTicker } from '../lib/wallTicker'

export function useWallClock() {
  const now = ref(new Date())
  let stop: (() => void) | null = null

  function start(): void {
    stop?.()
    stop = startWallTicker({
      now: () => Date.now(),
      toWall: (ms) => wallClock(new Date(ms)).getTime(),
      timers: browserTickTimers,
      onTick: (ms) => {
        now.value = new Date(ms)
      },
    })
  }

  onBeforeUnmount(() => {
    stop?.()
    stop = null
  })

  return { now, start }
}

// The sales screen's header clock: the local time (the system's zone) as two-digit hour and minute.
export function useClock() {
  const wall = useWallClock()
  const clock = computed(() => localClockText(wall.now.value))
  return { clock, start: wall.start }
}
