// Launch of the real window to the login screen's user cards: from the program's process start (its start
// time in /proc, kept in clock ticks, so a start is read up to one tick early and the figure is never
// flattered) to the frame that first paints the cards (the page's "login-cards-shown" performance mark),
// with where the time went: the program's own log lines, the page's navigation and its script and style
// loads, and the mark. Median of N starts on one data folder, after one unmeasured start that makes the
// day's backup; then a few starts as the first of a day (the day's backup removed before each), when the
// backup's snapshot runs beside the page's load.
//
//   VARNO_BIN=<build>/src/bin/varno/varno WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/bench_launch.mjs <database file> [runs] [first-of-day runs]
//
// The file is copied into a data folder of its own, so it is never changed. Each of the program's starts,
// the later ones and the first ones of a day alike, is followed by one of bench/launch_floor (FLOOR_BIN,
// else the one built beside VARNO_BIN), the least WebKitGTK window with one line of text, so both see the
// same machine; each series ends with the ratio of its median to the median of the floor's starts beside
// it. Beside the times, each series gives the page's own part (the cards after the navigation start, without
// the engine's start) and the processor time the window's processes used by then, both less moved by a busy
// machine. With BASE_BIN naming another build, each round starts that build too, the two in turn first,
// and prints its series and ratios beside VARNO_BIN's. Not a test: it prints its figures (the target:
// 300 ms to the cards) and asserts nothing about them.
import { execFileSync } from 'node:child_process'
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { binary, makeDataFolder, poll, startProgram } from '../tests/e2e/harness.mjs'
import { floorProgram, programPid, statFields, stats, windowProcesses } from './ui_bench.mjs'

const [databaseFile, runsArg, firstArg] = process.argv.slice(2)
if (!databaseFile || !existsSync(databaseFile)) {
  console.error('usage: node bench/bench_launch.mjs <database file> [runs] [first-of-day runs]')
  process.exit(2)
}
const runs = Number(runsArg ?? 11)
const firstOfDayRuns = Number(firstArg ?? 3)
const APP_ID = 'kz.varno.pos'
const CARDS_MARK = 'login-cards-shown'
// The names of the figures the ratios and the page's own part are made of.
const CARDS = 'page: cards painted'
const NAVIGATION = 'page: navigation start'
const FROM_NAVIGATION = 'page part: cards after the navigation start'
const FLOOR = 'floor: one line painted'

// One start of the floor program: the milliseconds it prints from its process start to its painted frame.
function floorStart(floorBinary) {
  const out = execFileSync(floorBinary, { encoding: 'utf8', timeout: 60000 })
  const painted = /painted ([\d.]+) ms/.exec(out)
  if (!painted) throw new Error(`the floor program printed no time: ${out}`)
  return Number(painted[1])
}

// The clock ticks of /proc's times (USER_HZ); 100 on every Linux this runs on.
const TICKS_PER_S = 100

// The epoch milliseconds of the boot, as the process start times in /proc count from it.
function bootEpochMs() {
  const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0])
  return Date.now() - uptime * 1000
}

function processStartEpochMs(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8')
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ')
  // Field 22 of stat, the 20th after the command's name: start time in ticks since boot.
  return bootEpochMs() + (Number(fields[19]) / TICKS_PER_S) * 1000
}

// The program's log lines that mark its start-up, with their times (epoch ms).
const LOG_MARKS = [
  ['log: Starting Varno', /Starting Varno/],
  ['log: Initializing database', /Initializing database/],
  ['log: Database initialized', /Database initialized/],
  ['log: AppState initialized', /AppState initialized/],
]

function logMarks(log) {
  const found = {}
  for (const line of log.split('\n')) {
    const at = /^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d+)Z/.exec(line)
    if (!at) continue
    for (const [name, pattern] of LOG_MARKS) if (!(name in found) && pattern.test(line)) found[name] = Date.parse(`${at[1]}Z`)
  }
  return found
}

// What the page saw of its own load, in epoch ms: navigation, the document, each script and stylesheet
// (its request and its end), the first paint where the engine reports it, and the cards' mark.
const PAGE_TIMES = `
  const origin = performance.timeOrigin;
  const at = (ms) => (ms > 0 ? origin + ms : null);
  const nav = performance.getEntriesByType('navigation')[0];
  const mark = performance.getEntriesByName('${CARDS_MARK}')[0];
  if (!mark) return null;
  const times = {
    'page: navigation start': origin,
    'page: document answered': nav ? at(nav.responseEnd) : null,
    'page: DOMContentLoaded': nav ? at(nav.domContentLoadedEventEnd) : null,
  };
  for (const r of performance.getEntriesByType('resource')) {
    const name = r.name.replace(/^.*\\/assets\\//, '').replace(/-[\\w-]{8}(\\.\\w+)$/, '$1');
    if (!/\\.(js|css|woff2)$/.test(name)) continue;
    times['page: ' + name + ' asked'] = at(r.startTime);
    times['page: ' + name + ' loaded'] = at(r.responseEnd);
  }
  for (const p of performance.getEntriesByType('paint')) times['page: ' + p.name] = at(p.startTime);
  for (const m of performance.getEntriesByType('mark')) times['page: mark ' + m.name] = at(m.startTime);
  times['${CARDS}'] = at(mark.startTime);
  return times;`

// The processor time the window's processes have used so far (read once the cards are in), in ms: less
// moved by the machine's other work than the times above, so it shows a change in the page's own work
// where the times cannot. The program's own includes the start-up's background builds.
const CPU = 'cpu ms: '
function cpuSoFar(pid) {
  const ms = (p) => {
    const { fields } = statFields(p)
    return ((Number(fields[11]) + Number(fields[12])) / TICKS_PER_S) * 1000
  }
  const found = {}
  for (const p of windowProcesses(pid)) {
    try {
      const name = p === pid ? 'the program' : statFields(p).comm
      found[CPU + name] = (found[CPU + name] ?? 0) + ms(p)
    } catch {
      // Ended meanwhile.
    }
  }
  return found
}

async function oneStart(folder, build) {
  const program = await startProgram(folder, { program: build })
  try {
    const { driver } = program
    const pid = programPid(program.driverPid)
    if (pid === null) throw new Error('the program process was not found')
    const start = processStartEpochMs(pid)
    const page = await poll(() => driver.executeScript(PAGE_TIMES), 60000, 'the login cards')
    const cpu = cpuSoFar(pid)
    const times = { ...logMarks(program.log()), ...page }
    const offsets = {}
    for (const [name, ms] of Object.entries(times)) if (ms !== null) offsets[name] = ms - start
    Object.assign(offsets, cpu)
    // The page's own part, without the engine's start before it (the most varying part on a busy machine).
    if (offsets[CARDS] !== undefined && offsets[NAVIGATION] !== undefined)
      offsets[FROM_NAVIGATION] = offsets[CARDS] - offsets[NAVIGATION]
    return offsets
  } finally {
    await program.stop()
  }
}

// The day's backup and its record, so that the next start makes them again. The removal is put on the
// disk before the start: a file system mounted with discard (as this machine's is) frees a 2 GB file's
// blocks at its next journal commit, which the program's first sync would otherwise wait for, and the
// first start of a real day follows no such removal.
function removeTodaysBackup(dataDir) {
  for (const name of readdirSync(dataDir))
    if (/^varno_backup_\d{4}-\d\d-\d\d\.db$/.test(name) || name === 'varno_last_backup.txt') rmSync(join(dataDir, name))
  execFileSync('sync', ['-f', dataDir])
}

// One start left to run until the day's backup is written.
async function untilBackedUp(folder, dataDir) {
  const program = await startProgram(folder)
  try {
    await poll(() => existsSync(join(dataDir, 'varno_last_backup.txt')), 600000, 'the day’s backup')
  } finally {
    await program.stop()
  }
}

function printSeries(title, series) {
  const all = [...new Set(series.flatMap((s) => Object.keys(s)))]
  printTable(`${title}, ${series.length} starts: ms after the process start (min / median / max)`, series, all.filter((n) => !n.startsWith(CPU) && n !== FROM_NAVIGATION))
  if (all.includes(FROM_NAVIGATION)) printTable('  the page alone, ms (min / median / max)', series, [FROM_NAVIGATION])
  const cpu = all.filter((n) => n.startsWith(CPU))
  if (cpu.length) printTable('  processor time used by then, ms (min / median / max)', series, cpu)
}

function printTable(title, series, names) {
  console.log(`\n${title}`)
  const median = (name) => stats(series.map((s) => s[name]).filter((x) => x !== undefined)).median
  names.sort((a, b) => median(a) - median(b))
  for (const name of names) {
    const s = stats(series.map((x) => x[name]).filter((x) => x !== undefined))
    console.log(`${name.padEnd(44)} ${s.min.toFixed(0).padStart(6)} ${s.median.toFixed(0).padStart(6)} ${s.max.toFixed(0).padStart(6)}`)
  }
}

// The builds started in each round: VARNO_BIN's, and BASE_BIN's when it is set, each with its own series.
const builds = [{ name: 'this build', path: binary, later: [], first: [] }]
if (process.env.BASE_BIN) builds.push({ name: `BASE_BIN (${process.env.BASE_BIN})`, path: process.env.BASE_BIN, later: [], first: [] })
// A round's builds, the first one changing from round to round so that neither always starts after the floor.
const inTurn = (round) => (round % 2 ? [...builds].reverse() : builds)

const median = (xs) => stats(xs).median
const cardsOf = (series) => series.map((s) => s[CARDS]).filter((x) => x !== undefined)

function printRatios(title, which, floorSeries) {
  if (!floorSeries?.length) return
  const floorMedian = median(floorSeries.map((s) => s[FLOOR]))
  console.log(`\n${title}: cards / floor, medians of alternating starts`)
  for (const build of builds) {
    const cards = median(cardsOf(build[which]))
    console.log(`  ${build.name.padEnd(40)} ${cards.toFixed(0).padStart(6)} ms / ${floorMedian.toFixed(0)} ms = ${(cards / floorMedian).toFixed(2)}x`)
  }
}

function announce(label, build, start, floorMs) {
  const who = builds.length > 1 ? ` (${build.name})` : ''
  console.log(
    `${label}${who}: navigation ${start[NAVIGATION]?.toFixed(0)} ms, cards ${start[CARDS]?.toFixed(0)} ms` +
      (floorMs !== undefined ? `; floor ${floorMs.toFixed(0)} ms` : ''),
  )
}

const folder = makeDataFolder()
try {
  const dataDir = join(folder.root, 'data', APP_ID)
  mkdirSync(dataDir, { recursive: true })
  copyFileSync(databaseFile, join(dataDir, 'varno.db'))
  console.log(`database: ${databaseFile} (${(statSync(databaseFile).size / 1e6).toFixed(0)} MB)`)
  // Unmeasured: it makes the day's backup (and builds the read indexes on a file made without them) and
  // warms the page cache.
  await untilBackedUp(folder, dataDir)
  // Each start on a line of its own as well: one slow start among quick ones is the machine, not the program.
  const floorBinary = floorProgram()
  const floorLater = floorBinary ? [] : null
  const floorFirst = floorBinary ? [] : null
  const floorStartInto = (series) => {
    if (!series) return undefined
    const ms = floorStart(floorBinary)
    series.push({ [FLOOR]: ms })
    return ms
  }
  for (let i = 0; i < runs; i++) {
    for (const build of inTurn(i)) {
      const start = await oneStart(folder, build.path)
      build.later.push(start)
      announce(`start ${i + 1}`, build, start, floorStartInto(floorLater))
    }
  }
  for (const build of builds) printSeries(`later starts of the day, ${build.name}`, build.later)
  if (floorLater) printSeries('the floor (bench/launch_floor, one after each later start above)', floorLater)
  for (let i = 0; i < firstOfDayRuns; i++) {
    for (const build of inTurn(i)) {
      removeTodaysBackup(dataDir)
      const start = await oneStart(folder, build.path)
      build.first.push(start)
      // The measured start was ended in the middle of its snapshot; one more makes the backup, so that the
      // next start, the floor's included, does not meet a snapshot's writes still going to the disk.
      await untilBackedUp(folder, dataDir)
      announce(`first start ${i + 1}`, build, start, floorStartInto(floorFirst))
    }
  }
  if (firstOfDayRuns > 0) {
    for (const build of builds)
      printSeries(`first starts of the day (the daily backup runs beside the load), ${build.name}`, build.first)
    if (floorFirst) printSeries('the floor (bench/launch_floor, one after each first start above)', floorFirst)
  }
  printRatios('later starts of the day', 'later', floorLater)
  if (firstOfDayRuns > 0) printRatios('first starts of the day', 'first', floorFirst)
} finally {
  folder.remove()
}
