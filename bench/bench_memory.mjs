// The window's memory: PSS of each of its processes (varno, WebKitWebProcess, WebKitNetworkProcess) and
// their sum, from /proc/<pid>/smaps_rollup, at the idle login screen and at the idle sales screen with the
// whole catalog loaded. PSS shares a page among every process that maps it, so its file part (the
// libraries) falls as other WebKit programs run on the machine; the anonymous part is the window's own.
// Beside them: the distinct pages the three processes hold between them (/proc/<pid>/pagemap), what they
// would cost with no other process sharing a library page. Then the floor: bench/launch_floor --stay
// (FLOOR_BIN, else the one built beside VARNO_BIN), the least WebKitGTK window showing a line of text, read
// the same way once idle.
//
//   VARNO_BIN=<build>/src/bin/varno/varno WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/bench_memory.mjs [database file]
//
// The database defaults to $BENCH_DATA/huge.db, else /work/bench-data/huge.db (bench/make_databases.sh); it
// is copied into a data folder of its own, so the file itself is never written. Runs as root (pagemap's
// frame numbers). Not a test: it prints its figures (targets: 150 MB at the login screen, 250 MB at the
// sales screen) and asserts nothing about them.
import { spawn } from 'node:child_process'
import { closeSync, existsSync, openSync, readFileSync, readSync } from 'node:fs'
import { join } from 'node:path'
import { poll } from '../tests/e2e/harness.mjs'
import { APP, floorProgram, loginOwner, programPid, statFields, waitIdle, windowProcesses, withProgramOnCopy } from './ui_bench.mjs'

const source = process.argv[2] ?? join(process.env.BENCH_DATA || '/work/bench-data', 'huge.db')
if (!existsSync(source)) {
  console.error('usage: node bench/bench_memory.mjs [database file]')
  process.exit(2)
}
const PIN = '1234'
const PAGE = 4096

function rollup(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
  const mb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? NaN) / 1024
  return { pss: mb('Pss'), anon: mb('Pss_Anon'), file: mb('Pss_File') + mb('Pss_Shmem'), rss: mb('Rss') }
}

// The frame numbers of every resident page of a process, read from pagemap over the mappings that
// smaps says hold resident pages.
function residentFrames(pid, into) {
  const ranges = []
  let range = null
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line)
    if (head) range = [parseInt(head[1], 16), parseInt(head[2], 16)]
    else if (range && /^Rss:\s+[1-9]/.test(line)) ranges.push(range)
  }
  const fd = openSync(`/proc/${pid}/pagemap`, 'r')
  try {
    for (const [start, end] of ranges) {
      const pages = (end - start) / PAGE
      const buffer = Buffer.alloc(pages * 8)
      readSync(fd, buffer, 0, buffer.length, (start / PAGE) * 8)
      for (let i = 0; i < pages; i++) {
        const entry = buffer.readBigUInt64LE(i * 8)
        // Bit 63: present; bits 0-54: the frame number.
        if (entry >> 63n) into.add(entry & ((1n << 55n) - 1n))
      }
    }
  } finally {
    closeSync(fd)
  }
}

function report(title, pids) {
  console.log(`\n${title}`)
  console.log(`${'process'.padEnd(22)} ${'PSS'.padStart(8)} ${'anon'.padStart(8)} ${'file'.padStart(8)} ${'RSS'.padStart(8)}   (MB)`)
  const total = { pss: 0, anon: 0, file: 0, rss: 0 }
  const frames = new Set()
  for (const pid of pids) {
    const r = rollup(pid)
    residentFrames(pid, frames)
    for (const key of Object.keys(total)) total[key] += r[key]
    const row = [r.pss, r.anon, r.file, r.rss].map((x) => x.toFixed(1).padStart(8)).join(' ')
    console.log(`${statFields(pid).comm.padEnd(22)} ${row}`)
  }
  const row = [total.pss, total.anon, total.file, total.rss].map((x) => x.toFixed(1).padStart(8)).join(' ')
  console.log(`${'sum'.padEnd(22)} ${row}`)
  console.log(`distinct pages of the three: ${((frames.size * PAGE) / 2 ** 20).toFixed(1)} MB`)
}

await withProgramOnCopy(
  source,
  async (driver, program) => {
    const pid = programPid(program.driverPid)
    if (pid === null) throw new Error('the program process was not found')
    await poll(() => driver.executeScript(`return document.querySelectorAll('[data-user-id]').length > 0`), 60000, 'the login cards')
    const pids = windowProcesses(pid)
    // The screen's loads, the first start's backup and the engine's own work after a load are over.
    const idle = { quietMs: 1000, stepMs: 200, limitMs: 600000 }
    await waitIdle(pids, idle)
    report(`idle login screen (${source})`, pids)

    await loginOwner(driver, PIN)
    await driver.executeScript(`${APP}.$router.push('/pos')`)
    const count = await poll(
      () => driver.executeScript(`return document.querySelector('[data-product]') && document.querySelector('[data-catalog-list]').dataset.rows`),
      600000,
      'the catalog',
    )
    await waitIdle(pids, idle)
    report(`idle sales screen (${count} rows in the catalog list)`, windowProcesses(pid))
  },
  { scriptMs: 600000 },
)

// The floor: the least WebKitGTK window, kept open until it has painted and gone idle, read as the program was.
const floorBinary = floorProgram()
if (floorBinary) {
  const floor = spawn(floorBinary, ['--stay'], { stdio: ['ignore', 'pipe', 'ignore'] })
  try {
    let out = ''
    floor.stdout.on('data', (chunk) => (out += chunk))
    await poll(() => out.includes('painted'), 60000, 'the floor window')
    const pids = windowProcesses(floor.pid)
    await waitIdle(pids, { quietMs: 1000, stepMs: 200, limitMs: 60000 })
    report('the floor: bench/launch_floor, one line of text, idle', pids)
  } finally {
    floor.kill('SIGTERM')
  }
}
