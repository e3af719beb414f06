// What the benchmarks of the real window share: the program started on a copy of a database file (the file
// itself is never changed), commands over the bridge that throw on a refusal, the owner logged in, and the
// figures of a series of timings printed as a table. The timings themselves are taken inside the page.
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { binary, makeDataFolder, pageCall, poll, startProgram } from '../tests/e2e/harness.mjs'

// The running application's own objects, reached through the instance Vue leaves on its mount element.
export const APP = `document.getElementById('app').__vue_app__.config.globalProperties`

// bench/launch_floor, the least WebKitGTK window (FLOOR_BIN, else the one built beside VARNO_BIN), or null
// with a line saying how to get it.
export function floorProgram() {
  const path = process.env.FLOOR_BIN ?? resolve(dirname(binary), '../../../bench/launch_floor')
  if (existsSync(path)) return path
  console.log(`no floor program at ${path}: build the benchmarks (make bench) or set FLOOR_BIN`)
  return null
}

// A command's value; a refusal stops the benchmark with the command's name.
export async function call(driver, name, args = {}) {
  const answer = await pageCall(driver, 'invoke', name, args)
  if (!answer.ok) throw new Error(`${name}: ${JSON.stringify(answer.error)}`)
  return answer.value
}

export function stats(ms) {
  const sorted = [...ms].sort((a, b) => a - b)
  const n = sorted.length
  const median = n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2
  const p95 = sorted[Math.min(n, Math.max(1, Math.ceil(0.95 * n))) - 1]
  return { n, min: sorted[0], median, p95, max: sorted[n - 1] }
}

const fixed = (x) => x.toFixed(1).padStart(8)

// One line a series: its name, count, min, median, p95 and max in milliseconds, under a heading whose
// first column is `width` wide.
export function printFigures(series, width = 40) {
  console.log(`${'what'.padEnd(width)}  n      min   median      p95      max   (ms)`)
  for (const [what, ms] of series) {
    const s = stats(ms)
    console.log(`${what.padEnd(width)} ${String(s.n).padStart(3)} ${fixed(s.min)} ${fixed(s.median)} ${fixed(s.p95)} ${fixed(s.max)}`)
  }
}

// Runs `body(driver)` against the program started on a copy of `source` in a data folder of its own, in a
// 1280x800 window on the login route; the program is stopped and the folder removed afterwards. A script
// may run for `scriptMs` (a long report's load takes minutes on the big file); `program` names another
// build than VARNO_BIN's.
export async function withProgramOnCopy(source, body, { scriptMs = 60000, program: other } = {}) {
  const folder = makeDataFolder()
  const dataDir = join(folder.root, 'data', 'kz.varno.pos')
  mkdirSync(dataDir, { recursive: true })
  copyFileSync(source, join(dataDir, 'varno.db'))
  const program = await startProgram(folder, { program: other })
  try {
    const { driver } = program
    await driver.manage().setTimeouts({ script: scriptMs })
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    await poll(() => driver.executeScript(`return location.hash === '#/auth'`), 30000, 'the login route')
    return await body(driver, program)
  } finally {
    await program.stop()
    folder.remove()
  }
}

// Starts each build of `builds` ([name, program] pairs; a null program is VARNO_BIN's) on a copy of its
// own of `source`, all of them at once, each window 1280x800 on the login route: `open(driver, program,
// name, k)` runs on each as it starts, then `body` gets what they answered, in order; every program is
// stopped afterwards.
export async function withBuilds(source, builds, open, body, options = {}) {
  const opened = []
  const start = async (k) => {
    if (k === builds.length) return body(opened)
    const [name, bin] = builds[k]
    return withProgramOnCopy(
      source,
      async (driver, program) => {
        opened.push(await open(driver, program, name, k))
        return start(k + 1)
      },
      { ...options, program: bin },
    )
  }
  return start(0)
}

export const addDays = (date, days) => new Date(Date.parse(`${date}T00:00:00Z`) + days * 86400000).toISOString().slice(0, 10)

// The first and the last day with sales, as the revenue chart answers them by month and then by day.
export async function salesRange(driver) {
  const chart = (from, to, groupBy) => call(driver, 'get_revenue_chart', { from, to, groupBy, cashierId: null })
  const months = await chart('2000-01-01', '2999-12-31', 'month')
  const monthEnd = (m) => addDays(`${m}-01`, 40).slice(0, 8) + '01'
  const first = (await chart(`${months[0].period}-01`, addDays(monthEnd(months[0].period), -1), 'day'))[0].period
  const lastMonth = months[months.length - 1].period
  const days = await chart(`${lastMonth}-01`, addDays(monthEnd(lastMonth), -1), 'day')
  return [first, days[days.length - 1].period]
}

// Logs the owner in over the bridge with `pin` (setting it first on a database that has none yet) and
// tells the page's session store; returns the owner.
export async function loginOwner(driver, pin) {
  const owner = (await call(driver, 'get_users')).find((u) => u.role === 'owner')
  if (owner.needs_pin_setup) await call(driver, 'setup_initial_pin', { userId: owner.id, newPin: pin })
  else await call(driver, 'authenticate', { userId: owner.id, pin })
  await driver.executeScript(`${APP}.$pinia._s.get('auth').setUser(arguments[0])`, owner)
  return owner
}

// A process's name and the fields of /proc/<pid>/stat after it (the parent's id is fields[1]).
export function statFields(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8')
  return { comm: text.slice(text.indexOf('(') + 1, text.lastIndexOf(')')), fields: text.slice(text.lastIndexOf(')') + 2).split(' ') }
}

// The processes whose parent is `pid` and that `pick` takes (by their name and stat fields).
function childrenOf(pid, pick = () => true) {
  const found = []
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = statFields(entry)
      if (Number(stat.fields[1]) === pid && pick(stat)) found.push(Number(entry))
    } catch {
      // The process ended while the folder was read.
    }
  }
  return found
}

// The program's own process (the window's `varno`, a child of the driver), or null when it is not found.
export function programPid(driverPid) {
  return childrenOf(driverPid, (stat) => stat.comm === 'varno')[0] ?? null
}

// The program and the engine's processes it started (its web and network processes).
export function windowProcesses(pid) {
  return [pid, ...childrenOf(pid)]
}

// A process's memory figures in MB from /proc/<pid>/status: resident now (VmRSS, split into RssAnon and
// RssFile, which is mostly shared library pages) and its peak (VmHWM).
export function memoryOf(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8')
  const mb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(status)?.[1] ?? NaN) / 1024
  return { rss: mb('VmRSS'), peak: mb('VmHWM'), anon: mb('RssAnon'), file: mb('RssFile') }
}

// Sets the process's peak back to its present size, so that the next peak read is of what ran in between.
export function resetPeak(pid) {
  writeFileSync(`/proc/${pid}/clear_refs`, '5')
}

// The user and system CPU time the processes have used, in clock ticks.
export function cpuTicks(pids) {
  let ticks = 0
  for (const pid of pids) {
    const { fields } = statFields(pid)
    ticks += Number(fields[11]) + Number(fields[12])
  }
  return ticks
}

// Waits until the processes have used no CPU time for `quietMs` (or `limitMs` have passed), looking every
// `stepMs`: the loads and the engine's own work of what ran before are over.
export async function waitIdle(pids, { quietMs, stepMs = 100, limitMs = 120000 }) {
  let last = cpuTicks(pids)
  let quietSince = performance.now()
  const deadline = performance.now() + limitMs
  while (performance.now() < deadline) {
    await new Promise((r) => setTimeout(r, stepMs))
    const now = cpuTicks(pids)
    if (now !== last) {
      last = now
      quietSince = performance.now()
    } else if (performance.now() - quietSince >= quietMs) {
      return
    }
  }
}
