// The inventory screen in the real window on the 1,000,000-sale database with 10,000 products (made by
// bench/make_databases.sh as huge.db): the time from the navigation to the screen until its products table
// shows its first rows with stock (the four loads answered and the rows laid out), and from a keystroke in
// its search field to the filtered table laid out. Both are measured inside the page; median of N runs.
//
//   VARNO_BIN=<build>/src/bin/varno/varno WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/bench_inventory_ui.mjs [huge.db] [runs]
//
// The database defaults to $BENCH_DATA/huge.db, else /work/bench-data/huge.db; it is copied into a data
// folder of its own, so the file itself is never changed. Not a test: it prints its figures and asserts
// nothing about them.
import { join } from 'node:path'
import { poll } from '../tests/e2e/harness.mjs'
import { APP, call, loginOwner, printFigures, withProgramOnCopy } from './ui_bench.mjs'

const source = process.argv[2] ?? join(process.env.BENCH_DATA || '/work/bench-data', 'huge.db')
const runs = Number(process.argv[3] ?? 15)
const PIN = '1234'

// From the navigation until the table holds product rows and no load is running; a layout read stops the
// clock once the rows are laid out (the frame's paint is not included).
const OPEN = `
  const done = arguments[0];
  const router = ${APP}.$router;
  const start = performance.now();
  router.push('/inventory');
  const check = () => {
    const table = document.querySelector('[data-test=products-table] table');
    if (table && document.querySelector('[data-product]')) {
      void table.scrollHeight;
      return done(performance.now() - start);
    }
    if (performance.now() - start > 30000) return done(null);
    setTimeout(check, 0);
  };
  setTimeout(check, 0);`

// One keystroke: the field gets its new text and its input event; Vue patches in a microtask, and the
// task queued behind it lays the table out.
const KEYSTROKE = `
  const [text, done] = arguments;
  const field = document.querySelector('[data-test=product-search]');
  const start = performance.now();
  field.value = text;
  field.dispatchEvent(new Event('input'));
  setTimeout(() => {
    void document.querySelector('[data-test=products-table]').scrollHeight;
    done(performance.now() - start);
  }, 0);`

await withProgramOnCopy(source, async (driver) => {
  await loginOwner(driver, PIN)
  const products = await call(driver, 'get_products')

  const opening = []
  for (let i = 0; i < runs; i++) {
    await driver.executeScript(`${APP}.$router.push('/settings')`)
    await poll(() => driver.executeScript(`return !!document.querySelector('[data-view=SettingsView]')`), 10000, 'the settings screen')
    const ms = await driver.executeAsyncScript(OPEN)
    if (ms === null) throw new Error('the inventory screen did not show its products within 30 s')
    opening.push(ms)
  }
  const shownRows = await driver.executeScript(`return document.querySelectorAll('[data-product]').length`)

  // Three letters of a product's name typed one by one, then the field emptied again (all 10,000 rows
  // back), each step timed.
  const words = products.slice(0, runs).map((p) => p.name.toLowerCase().slice(0, 3))
  const typing = []
  for (const word of words) {
    for (const text of [word.slice(0, 1), word.slice(0, 2), word, '']) {
      typing.push(await driver.executeAsyncScript(KEYSTROKE, text))
    }
  }

  console.log(`inventory screen, ${products.length} products (${shownRows} rows drawn), ${source}, ${runs} runs`)
  printFigures([
    ['screen opened -> products laid out', opening],
    ['keystroke in the search -> table laid out', typing],
  ])
})
