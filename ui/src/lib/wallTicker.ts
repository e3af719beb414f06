// A refresh that keeps step with the wall clock: it runs at once, then on every whole half-minute of the
// local time (:00 and :30), so a clock of hours and minutes shows a new minute as soon as it begins rather
// than up to a refresh later. Each wait is measured again from the present, so a timer that fires late
// never carries its delay forward, and one that fires a little early runs again at the half-minute itself.

export const WALL_TICK_MS = 30_000

export interface TickTimers {
  setTimeout(callback: () => void, ms: number): unknown
  clearTimeout(handle: unknown): void
}

export const browserTickTimers: TickTimers = {
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
}

// Milliseconds from a local wall-clock time (ms, in any epoch whose whole half-minutes are the clock's) to
// the next whole period; a whole period when it stands exactly on one, since that one has just been shown.
export function msToNextTick(wallMs: number, periodMs: number = WALL_TICK_MS): number {
  const into = ((wallMs % periodMs) + periodMs) % periodMs
  return periodMs - into
}

export interface WallTickerOptions {
  // The present, as ms since the epoch.
  now: () => number
  // The local wall-clock reading of an instant, as ms (the instant plus the zone's offset).
  toWall: (ms: number) => number
  timers: TickTimers
  onTick: (now: number) => void
  periodMs?: number
}

// Starts ticking; the answer stops it.
export function startWallTicker({ now, toWall, timers, onTick, periodMs = WALL_TICK_MS }: WallTickerOptions): () => void {
  let handle: unknown = null
  let stopped = false

  function tick(): void {
    handle = null
    if (stopped) return
    const at = now()
    onTick(at)
    handle = timers.setTimeout(tick, msToNextTick(toWall(at), periodMs))
  }

  tick()
  return () => {
    stopped = true
    if (handle !== null) timers.clearTimeout(handle)
    handle = null
  }
}
