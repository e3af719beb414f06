// The sales screen in the real window on a catalog of 10,000 products (made by samplefill): the time from
// a keystroke in the search field to the product list re-rendered, and from the Enter that ends a scan to
// its line shown in a cart of 100 lines. Both are measured inside the page, from the dispatch of the event
// to the new rows laid out; median of N runs.
//
//   VARNO_BIN=<build>/src/bin/varno/varno WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/bench_pos.mjs [runs]
//
// samplefill is taken beside varno in the build (or from VARNO_SAMPLEFILL). Not a test: it prints its
// figures and asserts nothing about them.
import { execFileSync } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { binary, makeDataFolder, poll, seededOwner, startProgram, storeLogin } from '../tests/e2e/harness.mjs'
import { APP, call, printFigures } from './ui_bench.mjs'

const runs = Number(process.argv[2] ?? 30)
const PRODUCTS = 10000
const PIN = '1234'
const samplefill = process.env.VARNO_SAMPLEFILL || join(dirname(binary), '../samplefill/samplefill')

// Vue patches the document in a microtask after the event; a task queued behind it runs once that is
// done, and reading a layout property there makes the engine lay the new rows out before the clock stops.
// The frame's paint is not included.

// One keystroke: the field gets its new text and its input event.
const KEYSTROKE = `
  const [text, done] = arguments;
  const field = document.querySelector('[data-pos-search]');
  const start = performance.now();
  field.value = text;
  field.dispatchEvent(new Event('input'));
  setTimeout(() => {
    void document.querySelector('[data-catalog-list]').scrollHeight;
    done(performance.now() - start);
  }, 0);`

// One scan: the code's keys go to the body in one burst, then Enter; the clock starts at the Enter and
// stops once the product's line is in the document and laid out (null if it did not come within 2 s).
const SCAN = `
  const [code, productId, done] = arguments;
  document.activeElement?.blur();
  const send = (key) => document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  for (const ch of code) send(ch);
  const start = performance.now();
  send('Enter');
  const check = () => {
    const line = document.querySelector('[data-cart-line="' + productId + '"]');
    if (line) {
      void line.offsetTop;
      return done(performance.now() - start);
    }
    if (performance.now() - start > 2000) return done(null);
    setTimeout(check, 0);
  };
  setTimeout(check, 0);`

const folder = makeDataFolder()
const dataDir = join(folder.root, 'data', 'kz.varno.pos')
mkdirSync(dataDir, { recursive: true })
execFileSync(samplefill, ['--db', join(dataDir, 'varno.db'), '--sales', '3000', '--products', String(PRODUCTS),
  '--from', '2026-01-01', '--to', '2026-01-31'], { stdio: 'ignore' })
const program = await startProgram(folder)
try {
  const { driver } = program
  await driver.manage().setTimeouts({ script: 60000 })
  const owner = await seededOwner(driver, PIN)
  await call(driver, 'update_pos_settings', { blockZeroStock: false })
  await call(driver, 'open_shift', { userId: owner.id })
  // Products whose barcode no other active product shares, so each scan names exactly one, and without an
  // age limit, whose dialog would stop the scanner.
  const active = (await call(driver, 'get_products')).filter((p) => p.is_active && p.barcode && !p.age_restricted)
  const seen = new Map()
  for (const p of active) seen.set(p.barcode.toLowerCase(), (seen.get(p.barcode.toLowerCase()) ?? 0) + 1)
  const products = active.filter((p) => seen.get(p.barcode.toLowerCase()) === 1)
  await storeLogin(driver, owner.id, PIN)
  await driver.executeScript(`${APP}.$router.push('/pos')`)
  await poll(() => driver.executeScript(`return !!document.querySelector('[data-product]')`), 30000, 'the catalog')

  // Keystrokes: three letters of a product's name typed one by one, then the field emptied again (the
  // whole catalog matched and sorted), each step timed.
  const words = products.slice(0, runs).map((p) => p.name.toLowerCase().slice(0, 3))
  const typing = []
  for (const word of words) {
    for (const text of [word.slice(0, 1), word.slice(0, 2), word, '']) {
      typing.push(await driver.executeAsyncScript(KEYSTROKE, text))
    }
  }

  // Scans into a cart of 100 lines: each scan adds a new product, then the line is taken out again.
  await driver.executeScript(
    `const cart = ${APP}.$pinia._s.get('cart'); cart.clearCart();
     for (const p of arguments[0]) cart.addItem({ productId: p.id, name: p.name, quantity: '1', pricePerUnit: p.price })`,
    products.slice(0, 99).map(({ id, name, price }) => ({ id, name, price })),
  )
  const scanning = []
  for (const p of products.slice(100, 100 + runs)) {
    const ms = await driver.executeAsyncScript(SCAN, p.barcode, p.id)
    if (ms === null) {
      const state = await driver.executeScript(`return [${APP}.$pinia._s.get('cart').items.length, document.querySelectorAll('[data-cart-line]').length, document.querySelector('[data-pos="scanner"]')?.textContent, document.querySelector('[data-pos="error"]')?.textContent]`)
      throw new Error(`the scan of ${p.barcode} added no line: ${JSON.stringify(state)}`)
    }
    scanning.push(ms)
    await driver.executeScript(`${APP}.$pinia._s.get('cart').removeItem(arguments[0])`, p.id)
  }

  console.log(`sales screen, ${products.length} active products with barcodes of ${PRODUCTS}, ${runs} runs`)
  printFigures([
    ['keystroke in the search -> list rendered', typing],
    ['scan -> line shown in a 100-line cart', scanning],
  ])
} finally {
  await program.stop()
  folder.remove()
}
