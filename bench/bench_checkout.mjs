// Completing a sale on the real window over a given database (made for the 1,000,000-sale file of
// bench/make_databases.sh): a cart of 100 lines paid in cash through the payment panel, then the time from
// the click of Complete to the receipt shown (create_sale, get_sale_detail and the receipt rendered),
// measured inside the page, median of N runs.
//
//   VARNO_BIN=<build>/src/bin/varno/varno WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/bench_checkout.mjs <database file> [runs]
//
// The file is copied into a fresh data folder first, so it is never changed; a fresh folder has no backup
// of the day yet, so the program's start makes one, and the first runs come while its snapshot is written
// (on the 1,000,000-sale file for about 5 to 7 s). Each run says whether the snapshot ran from its click to
// its receipt, and those runs get figures of their own. Not a test: it prints its figures and asserts
// nothing about them.
import { copyFileSync, existsSync, mkdirSync, readdirSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { makeDataFolder, poll, startProgram } from '../tests/e2e/harness.mjs'
import { APP, call, printFigures } from './ui_bench.mjs'

const args = process.argv.slice(2)
// --after-backup: one start first makes the day's backup, so the measured start has no snapshot beside it.
const afterBackup = args.includes('--after-backup')
const [databaseFile, runsArg] = args.filter((a) => a !== '--after-backup')
if (!databaseFile || !existsSync(databaseFile)) {
  console.error('usage: node bench/bench_checkout.mjs <database file> [runs] [--after-backup]')
  process.exit(2)
}
const runs = Number(runsArg ?? 10)
const PIN = '1234'
const LINES = 100
const APP_ID = 'kz.varno.pos'

// The click on Complete is noted in the capture phase; the receipt counts as shown at the first frame
// after its total is in the document.
const TIMED_COMPLETE = `
  const done = arguments[0];
  const button = document.querySelector('[data-action="complete"]');
  let clicked = null;
  button.addEventListener('click', () => (clicked = performance.now()), { capture: true, once: true });
  const observer = new MutationObserver(() => {
    if (clicked !== null && document.querySelector('[data-receipt="total"]')) {
      observer.disconnect();
      requestAnimationFrame(() => done(performance.now() - clicked));
    }
  });
  observer.observe(document.body, { childList: true, subtree: true });
  button.click();`

const folder = makeDataFolder()
let program
try {
  const dataDir = join(folder.root, 'data', APP_ID)
  mkdirSync(dataDir, { recursive: true })
  copyFileSync(databaseFile, join(dataDir, 'varno.db'))
  console.log(`database: ${databaseFile} (${(statSync(databaseFile).size / 1e6).toFixed(0)} MB)`)
  if (afterBackup) {
    const first = await startProgram(folder)
    try {
      await poll(() => existsSync(join(dataDir, 'varno_last_backup.txt')), 600000, 'the day’s backup')
    } finally {
      await first.stop()
    }
  }
  program = await startProgram(folder)
  const { driver } = program
  await driver.manage().setTimeouts({ script: 120000 })
  await poll(() => driver.executeScript(`return location.hash === '#/auth'`), 120000, 'the login screen')
  const owner = (await call(driver, 'get_users')).find((u) => u.role === 'owner')
  if (owner.needs_pin_setup) await call(driver, 'setup_initial_pin', { userId: owner.id, newPin: PIN })
  else await call(driver, 'authenticate', { userId: owner.id, pin: PIN })
  // The stock of a generated database is not what a real shop has; the back end's own check stays.
  await call(driver, 'update_pos_settings', { blockZeroStock: false })
  const current = await call(driver, 'get_current_shift', { userId: owner.id })
  if (!current) await call(driver, 'open_shift', { userId: owner.id })
  const cash = (await call(driver, 'get_payment_methods')).find((m) => m.is_cash && m.is_active)
  const products = (await call(driver, 'get_products')).filter((p) => p.is_active).slice(0, LINES)
  await driver.executeAsyncScript(`const [id, pin, done] = arguments; ${APP}.$pinia._s.get('auth').login(id, pin).then(done, done)`, owner.id, PIN)
  await driver.executeScript(`${APP}.$router.push('/pos')`)
  await poll(() => driver.executeScript(`return !!document.querySelector('[data-product]')`), 120000, 'the sales screen')

  // The day's backup is being made while its temporary snapshot lies in the folder or its record is missing.
  const snapshotRunning = () =>
    !existsSync(join(dataDir, 'varno_last_backup.txt')) || readdirSync(dataDir).some((n) => /^varno_backup_.*\.tmp$/.test(n))
  const times = []
  const duringSnapshot = []
  for (let run = 0; run < runs; run++) {
    await driver.executeScript(
      `const cart = ${APP}.$pinia._s.get('cart'); cart.clearCart();
       for (const p of arguments[0]) cart.addItem({ productId: p.id, name: p.name, quantity: '1', pricePerUnit: p.price })`,
      products.map(({ id, name, price }) => ({ id, name, price })),
    )
    await driver.findElement({ css: '[data-action="pay"]' }).click()
    await driver.findElement({ css: `[data-method="${cash.id}"] .method__head` }).click()
    await driver.findElement({ css: `[data-method="${cash.id}"] [data-action="fill-total"]` }).click()
    const before = snapshotRunning()
    const ms = await driver.executeAsyncScript(TIMED_COMPLETE)
    const during = before && snapshotRunning()
    times.push(ms)
    if (during) duringSnapshot.push(ms)
    console.log(`run ${run + 1}: ${ms.toFixed(1)} ms${during ? ', during the start-up backup snapshot' : ''}`)
    await driver.findElement({ css: '[data-action="receipt-close"]' }).click()
  }
  console.log(`Complete -> receipt shown, ${LINES}-line cart, ${runs} runs`)
  printFigures([
    ['Complete -> receipt shown', times],
    ...(duringSnapshot.length ? [['  of them during the start-up snapshot', duringSnapshot]] : []),
  ])
} finally {
  await program?.stop()
  folder.remove()
}
