// The way in for keys on the sales screen of a big shop, two builds side by side: from a scan's first key
// to its cart line drawn, and from F10 to the receipt drawn, each build's program started on its own copy
// of a database (made for the 250,000-sale file of bench/make_databases.sh), the runs alternating between
// the two so that the machine's load falls on both alike. Timed inside the page, from the first key's
// dispatch to the first frame after the line (or the receipt's total) is in the document; median of N
// runs a build.
//
//   VARNO_BIN=<varno after> WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) xvfb-run -a -s "-screen 0 1920x1080x24" \
//     node bench/bench_input.mjs <database file> <varno before> <varno after> [runs]
//
// Not a test: it prints its figures and asserts nothing about them.
import { copyFileSync, existsSync, mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { makeDataFolder, poll, startProgram } from '../tests/e2e/harness.mjs'
import { APP, call, printFigures } from './ui_bench.mjs'

const [databaseFile, before, after, runsArg] = process.argv.slice(2)
if (!databaseFile || !existsSync(databaseFile) || !before || !after) {
  console.error('usage: node bench/bench_input.mjs <database file> <varno before> <varno after> [runs]')
  process.exit(2)
}
const runs = Number(runsArg ?? 7)
const PIN = '1234'
const LINES = 3

// A scanner's burst to the body in one go, then Enter; the clock starts at the first key and stops at the
// first frame after the product's line is in the document.
const SCAN = `
  const [code, productId, done] = arguments;
  document.activeElement?.blur();
  const send = (key) => document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  const start = performance.now();
  for (const key of [...code, 'Enter']) send(key);
  const check = () => {
    if (document.querySelector('[data-cart-line="' + productId + '"]')) return requestAnimationFrame(() => done(performance.now() - start));
    if (performance.now() - start > 5000) return done(null);
    setTimeout(check, 0);
  };
  check();`

// F10 to the body of a cart paid in full; the clock stops at the first frame after the receipt's total is
// in the document.
const F10 = `
  const done = arguments[0];
  document.activeElement?.blur();
  const start = performance.now();
  const observer = new MutationObserver(() => {
    if (document.querySelector('[data-receipt="total"]')) {
      observer.disconnect();
      requestAnimationFrame(() => done(performance.now() - start));
    }
  });
  observer.observe(document.body, { childList: true, subtree: true });
  document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'F10', bubbles: true, cancelable: true }));`

async function open(binary) {
  const folder = makeDataFolder()
  const dataDir = join(folder.root, 'data', 'kz.varno.pos')
  mkdirSync(dataDir, { recursive: true })
  copyFileSync(databaseFile, join(dataDir, 'varno.db'))
  const program = await startProgram(folder, { program: binary })
  const { driver } = program
  await driver.manage().setTimeouts({ script: 120000 })
  await driver.manage().window().setRect({ width: 1280, height: 800 })
  await poll(() => driver.executeScript(`return location.hash === '#/auth'`), 120000, 'the login screen')
  const owner = (await call(driver, 'get_users')).find((u) => u.role === 'owner')
  if (owner.needs_pin_setup) await call(driver, 'setup_initial_pin', { userId: owner.id, newPin: PIN })
  else await call(driver, 'authenticate', { userId: owner.id, pin: PIN })
  await call(driver, 'update_pos_settings', { blockZeroStock: false })
  if (!(await call(driver, 'get_current_shift', { userId: owner.id }))) await call(driver, 'open_shift', { userId: owner.id })
  const cash = (await call(driver, 'get_payment_methods')).find((m) => m.is_cash && m.is_active)
  const products = (await call(driver, 'get_products')).filter((p) => p.is_active && p.barcode && !p.age_restricted).slice(0, 50)
  await driver.executeAsyncScript(`const [id, pin, done] = arguments; ${APP}.$pinia._s.get('auth').login(id, pin).then(done, done)`, owner.id, PIN)
  await driver.executeScript(`${APP}.$router.push('/pos')`)
  await poll(() => driver.executeScript(`return !!document.querySelector('[data-product]')`), 120000, 'the sales screen')
  return { folder, program, driver, cash, products, scans: [], receipts: [] }
}

// One run: a scan into an empty cart, then a cart of LINES lines paid in full and completed with F10.
async function run(shop, index) {
  const { driver, cash, products } = shop
  await driver.executeScript(`${APP}.$pinia._s.get('cart').clearCart()`)
  const product = products[index % products.length]
  shop.scans.push(await driver.executeAsyncScript(SCAN, product.barcode, product.id))
  await driver.executeScript(
    `const cart = ${APP}.$pinia._s.get('cart'); cart.clearCart();
     for (const p of arguments[0]) cart.addItem({ productId: p.id, name: p.name, quantity: '1', pricePerUnit: p.price })`,
    products.slice(0, LINES).map(({ id, name, price }) => ({ id, name, price })),
  )
  // A dialog the start may leave over the screen (the demo offer, the shift question) is not this bench's.
  const covering = await driver.executeScript(`return [...document.querySelectorAll('[data-dialog]')].map((d) => d.dataset.dialog)`)
  if (covering.length) throw new Error(`a dialog over the sales screen: ${covering.join(', ')}`)
  await driver.findElement({ css: '[data-action="pay"]' }).click()
  await driver.findElement({ css: `[data-method="${cash.id}"] .method__head` }).click()
  await driver.findElement({ css: `[data-method="${cash.id}"] [data-action="fill-total"]` }).click()
  shop.receipts.push(await driver.executeAsyncScript(F10))
  await driver.findElement({ css: '[data-action="receipt-close"]' }).click()
}

const shops = []
try {
  shops.push(await open(before), await open(after))
  // A first run each, before the figures, so both engines have compiled what they run.
  for (const shop of shops) {
    await run(shop, 0)
    shop.scans.length = 0
    shop.receipts.length = 0
  }
  for (let i = 1; i <= runs; i++) for (const shop of i % 2 ? shops : [...shops].reverse()) await run(shop, i)
  console.log(`${databaseFile}: ${runs} runs a build, alternating`)
  // A run whose line or receipt did not show within its time counts apart.
  for (const [what, list] of [['before', shops[0]], ['after', shops[1]]])
    for (const series of ['scans', 'receipts']) {
      const missed = list[series].filter((ms) => ms === null).length
      if (missed) console.log(`${what}: ${missed} ${series} not drawn within 5 s`)
      list[series] = list[series].filter((ms) => ms !== null)
    }
  printFigures([
    ['before: scan first key -> line drawn', shops[0].scans],
    ['after:  scan first key -> line drawn', shops[1].scans],
    ['before: F10 -> receipt drawn', shops[0].receipts],
    ['after:  F10 -> receipt drawn', shops[1].receipts],
  ])
} finally {
  for (const shop of shops) {
    await shop.program.stop()
    shop.folder.remove()
  }
}
