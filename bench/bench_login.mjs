// Login on the real window over a given database: the time from the click of the login button (the PIN
// typed on the keypad) to the sales screen's route shown, measured inside the page, median of N runs.
// Runs for the owner and, when the file has one, for a seeded cashier with a long shift history.
//
//   VARNO_BIN=<build>/src/bin/varno/varno WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/bench_login.mjs <database file> [runs]
//
// The file is copied into a fresh data folder first, so it is never changed. Before each run the program
// is left to go idle. The page's clock counts whole milliseconds. Not a test: it prints its figures and
// asserts nothing about them.
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { binary, makeDataFolder, poll, startProgram } from '../tests/e2e/harness.mjs'
import { call, printFigures, waitIdle } from './ui_bench.mjs'

const [databaseFile, runsArg] = process.argv.slice(2)
if (!databaseFile || !existsSync(databaseFile)) {
  console.error('usage: node bench/bench_login.mjs <database file> [runs]')
  process.exit(2)
}
const runs = Number(runsArg ?? 21)
const PIN = '1234'
// The data folder's name is the program's application identifier.
const APP_ID = 'kz.varno.pos'

// The program started for `folder`: the process of the varno binary whose environment names the folder.
function programPid(folder) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const argv0 = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0]
      if (argv0 !== binary) continue
      if (readFileSync(`/proc/${entry}/environ`, 'utf8').includes(folder.root)) return Number(entry)
    } catch {
      // Gone meanwhile, or not ours to read.
    }
  }
  return null
}

async function atLoginScreen(driver) {
  // A reload empties the page's stores, and the guard shows the login screen. The page before it is
  // marked, so that it is not taken for the new one.
  await driver.executeScript(`window.__beforeReload = true; location.hash = '#/auth'; location.reload()`)
  await poll(
    () =>
      driver.executeScript(
        `return !window.__beforeReload && location.hash === '#/auth' && document.querySelectorAll('[data-user-id]').length > 0`,
      ),
    60000,
    'the user cards',
  )
}

// One login: choose the card, type the PIN on the keypad, then click and wait for the sales screen. The
// page notes the click and the first moment the sales view is in the document with the route on "/pos".
async function timeLogin(driver, userId) {
  await driver.findElement({ css: `[data-user-id="${userId}"]` }).click()
  await poll(
    () => driver.executeScript(`return !!document.querySelector('[data-stage="pin"]') && !document.querySelector('[data-key]:disabled')`),
    10000,
    'the PIN stage',
  )
  for (const digit of PIN) await driver.findElement({ css: `[data-key="${digit}"]` }).click()
  await driver.executeScript(`
    const marks = (window.__loginMarks = { click: null, shown: null });
    document.querySelector('[data-action="submit"]').addEventListener('click', () => (marks.click = performance.now()), { capture: true, once: true });
    const seen = () => location.hash === '#/pos' && document.querySelector('[data-view="PosView"]');
    const observer = new MutationObserver(() => {
      if (marks.click !== null && seen()) {
        marks.shown = performance.now();
        observer.disconnect();
      }
    });
    observer.observe(document.body, { childList: true, subtree: true });`)
  await driver.findElement({ css: '[data-action="submit"]' }).click()
  const marks = await poll(
    () => driver.executeScript(`return window.__loginMarks.shown !== null && window.__loginMarks`),
    60000,
    'the sales screen',
  )
  return marks.shown - marks.click
}

const folder = makeDataFolder()
let program
try {
  const dataDir = join(folder.root, 'data', APP_ID)
  mkdirSync(dataDir, { recursive: true })
  const copyStart = performance.now()
  copyFileSync(databaseFile, join(dataDir, 'varno.db'))
  console.log(
    `database: ${databaseFile} (${(statSync(databaseFile).size / 1e6).toFixed(0)} MB, copied in ${((performance.now() - copyStart) / 1000).toFixed(1)} s)`,
  )
  program = await startProgram(folder)
  const { driver } = program
  const pid = programPid(folder)
  if (pid === null) console.log('(the program process was not found: runs follow each other without waiting for idle)')
  await poll(() => driver.executeScript(`return location.hash === '#/auth'`), 120000, 'the login screen')

  const users = await call(driver, 'get_users', {})
  const owner = users.find((u) => u.role === 'owner')
  if (!owner) throw new Error('the database has no owner')
  if (owner.needs_pin_setup) await call(driver, 'setup_initial_pin', { userId: owner.id, newPin: PIN })
  else await call(driver, 'authenticate', { userId: owner.id, pin: PIN })
  const subjects = [{ label: 'owner', id: owner.id }]
  // The seeded cashiers carry placeholder PIN hashes; the owner gives the first one the bench's PIN.
  const seeded = users.find((u) => u.role === 'cashier')
  if (seeded) {
    await call(driver, 'change_pin', { callerId: owner.id, id: seeded.id, newPin: PIN })
    subjects.push({ label: 'seeded cashier', id: seeded.id })
  }
  await call(driver, 'logout', {})

  const series = []
  for (const subject of subjects) {
    const totals = []
    for (let i = 0; i < runs; i++) {
      await atLoginScreen(driver)
      // The sales screen's own loads of the run before (products, stock) would otherwise still run beside
      // the next login.
      if (pid !== null) await waitIdle([pid], { quietMs: 500 })
      totals.push(await timeLogin(driver, subject.id))
    }
    series.push([subject.label, totals])
  }
  console.log(`click of the login button to "/pos" shown, ${runs} runs each`)
  printFigures(series, 20)
} finally {
  await program?.stop()
  folder.remove()
}
