// The morning's first sales in the real window, while the start-up backup's snapshot runs: the program
// starts on a fresh copy of a database file (made for the 1,000,000-sale file of bench/make_databases.sh;
// a fresh folder has no backup of the day, so the start makes one), the owner logs in over the bridge and
// opens a shift, and a 5-line cash sale is sent at chosen moments after the program's process began (2 s
// and 4 s by default), each timed inside the page from the call to its answer. Each start's slowest sale
// is its figure; the median of those over the starts is printed. With --vs another build's starts
// alternate with VARNO_BIN's (A B A B ...), and the ratio of their medians is printed.
//
//   VARNO_BIN=<build>/src/bin/varno/varno WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/bench_first_sale_ui.mjs <database file> \
//       [--starts 3] [--at 2,4] [--vs <other varno>]
//
// The copy is flushed to the disk before each start, so the commits measured wait for the program's own
// writes, not for the gigabyte a copy leaves dirty. A sale counts as during the snapshot when the day's
// backup record was not yet written both before and after it. Not a test: it prints its figures and
// asserts nothing about them.
import { closeSync, copyFileSync, existsSync, fsyncSync, mkdirSync, openSync, readFileSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { binary, makeDataFolder, poll, startProgram } from '../tests/e2e/harness.mjs'
import { call, programPid, stats } from './ui_bench.mjs'

const args = process.argv.slice(2)
const option = (name, fallback) => {
  const at = args.indexOf(name)
  if (at < 0) return fallback
  const [value] = args.splice(at, 2).slice(1)
  return value
}
const starts = Number(option('--starts', 3))
const moments = option('--at', '2,4').split(',').map(Number)
const other = option('--vs', null)
const [databaseFile] = args
if (!databaseFile || !existsSync(databaseFile) || !(starts > 0) || moments.some((m) => !(m >= 0))) {
  console.error('usage: node bench/bench_first_sale_ui.mjs <database file> [--starts 3] [--at 2,4] [--vs <other varno>]')
  process.exit(2)
}
const PIN = '1234'
const LINES = 5
const APP_ID = 'kz.varno.pos'

// Seconds since the process began, from its start time in /proc (clock ticks since boot).
function ageOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
  const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19])
  const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0])
  return uptime - startTicks / 100
}

const cents = (price) => {
  const [whole, part = ''] = price.split('.')
  return Number(whole) * 100 + Number((part + '00').slice(0, 2))
}

// The call timed inside the page, from the bridge call to its answer.
const TIMED_SALE = `
  const [sale, done] = arguments;
  const t0 = performance.now();
  window.varno.invoke('create_sale', sale).then(
    () => done({ ok: true, ms: performance.now() - t0 }),
    (error) => done({ ok: false, ms: performance.now() - t0, error }));`

// One start of `program`: the sales' times and whether each came during the start-up snapshot.
async function oneStart(program) {
  const folder = makeDataFolder()
  const dataDir = join(folder.root, 'data', APP_ID)
  mkdirSync(dataDir, { recursive: true })
  const copy = join(dataDir, 'varno.db')
  copyFileSync(databaseFile, copy)
  const fd = openSync(copy, 'r')
  fsyncSync(fd)
  closeSync(fd)
  const record = join(dataDir, 'varno_last_backup.txt')
  let run
  try {
    run = await startProgram(folder, { program })
    const { driver } = run
    const pid = programPid(run.driverPid)
    if (!pid) throw new Error('the program process was not found')
    await driver.manage().setTimeouts({ script: 60000 })
    await poll(() => driver.executeScript(`return location.hash === '#/auth'`), 60000, 'the login screen')
    const owner = (await call(driver, 'get_users')).find((u) => u.role === 'owner')
    if (owner.needs_pin_setup) await call(driver, 'setup_initial_pin', { userId: owner.id, newPin: PIN })
    else await call(driver, 'authenticate', { userId: owner.id, pin: PIN })
    const shift = (await call(driver, 'get_current_shift', { userId: owner.id })) ?? (await call(driver, 'open_shift', { userId: owner.id }))
    const cash = (await call(driver, 'get_payment_methods')).find((m) => m.is_cash && m.is_active)
    const products = (await call(driver, 'get_products')).filter((p) => p.is_active && /^\d+(\.\d{1,2})?$/.test(p.price))
    const sales = []
    for (const [i, at] of moments.entries()) {
      const lines = products.slice(i * LINES, (i + 1) * LINES)
      const total = lines.reduce((sum, p) => sum + cents(p.price), 0)
      const amount = `${Math.floor(total / 100)}.${String(total % 100).padStart(2, '0')}`
      const sale = {
        shiftId: shift.id,
        lines: lines.map((p) => ({ productId: p.id, quantity: '1', pricePerUnit: p.price })),
        payments: [{ paymentMethodId: cash.id, amount, amountTendered: amount }],
        allowNegativeStock: true,
      }
      const wait = (at - ageOf(pid)) * 1000
      const late = wait < 0
      if (!late) await new Promise((r) => setTimeout(r, wait))
      const sentAt = ageOf(pid)
      const before = !existsSync(record)
      const answer = await driver.executeAsyncScript(TIMED_SALE, sale)
      if (!answer.ok) throw new Error(`create_sale: ${JSON.stringify(answer.error)}`)
      sales.push({ at, sentAt, ms: answer.ms, during: before && !existsSync(record), late })
    }
    return sales
  } finally {
    await run?.stop()
    folder.remove()
  }
}

const programs = [['A', binary], ...(other ? [['B', other]] : [])]
const slowest = new Map(programs.map(([name]) => [name, []]))
console.log(`database: ${databaseFile} (${(statSync(databaseFile).size / 1e6).toFixed(0)} MB); sales at ${moments.join(', ')} s`)
for (const [name, program] of programs) console.log(`${name}: ${program}`)
for (let start = 0; start < starts; start++) {
  for (const [name, program] of programs) {
    const sales = await oneStart(program)
    const during = sales.filter((s) => s.during)
    if (during.length) slowest.get(name).push(Math.max(...during.map((s) => s.ms)))
    const shown = sales.map((s) => `${s.ms.toFixed(1)} ms at ${s.sentAt.toFixed(2)} s${s.during ? '' : ' (after the snapshot)'}${s.late ? ' (late)' : ''}`)
    console.log(`start ${start + 1} ${name}: ${shown.join(', ')}`)
  }
}
const medians = new Map()
for (const [name] of programs) {
  const ms = slowest.get(name)
  if (!ms.length) {
    console.log(`${name}: no sale came during the snapshot`)
    continue
  }
  const s = stats(ms)
  medians.set(name, s.median)
  console.log(`${name}: slowest sale of each start during the snapshot, ${s.n} starts: min ${s.min.toFixed(1)}, median ${s.median.toFixed(1)}, max ${s.max.toFixed(1)} ms`)
}
if (medians.size === 2) console.log(`A / B (medians): ${(medians.get('A') / medians.get('B')).toFixed(2)}`)
