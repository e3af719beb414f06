// The product picker of the goods receipt and write-off forms in the real window on a shop of 10,000
// products: the time from a press on "Add line" until the new line's picker shows its open list laid out,
// from a keystroke in the picker to the filtered list laid out, and from a pick (Enter on a highlighted
// entry, or a press on an entry) until the field holds the product and the list is closed. Measured inside
// the page; median of N runs per form.
//
//   VARNO_BIN=<build>/src/bin/varno/varno WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/bench_picker_ui.mjs [catalog.db] [runs]
//
// A catalog database: `samplefill --db catalog.db --products 10000 --sales 200 --from 2026-11-01
// --to 2026-12-15` (or $BENCH_DATA/huge.db, which has 10,000 products too). It is copied into a data
// folder of its own, so the file itself is never changed. Not a test: it prints its figures and asserts
// nothing about them.
import { join } from 'node:path'
import { poll } from '../tests/e2e/harness.mjs'
import { APP, call, loginOwner, printFigures, withProgramOnCopy } from './ui_bench.mjs'

const source = process.argv[2] ?? join(process.env.BENCH_DATA || '/work/bench-data', 'huge.db')
const runs = Number(process.argv[3] ?? 15)
const PIN = '1234'

// Page-side helpers: the open list (closed ones stay hidden in the page), and a wait of one task after
// which a layout read stops the clock once what changed is laid out (the frame's paint is not included).
const PAGE = `
  const openList = () =>
    [...document.querySelectorAll('.pac__list')].find((e) => getComputedStyle(e).display !== 'none' && e.querySelector('li'));
  const settle = (test, done, start) => {
    const check = () => {
      if (test()) {
        void document.body.scrollHeight;
        return done(performance.now() - start);
      }
      if (performance.now() - start > 30000) return done(null);
      setTimeout(check, 0);
    };
    setTimeout(check, 0);
  };`

const ADD_LINE = `
  const [form, done] = arguments; ${PAGE}
  const lines = () => document.querySelectorAll('[data-test=' + form + '-line]').length;
  const before = lines();
  const start = performance.now();
  document.querySelector('[data-test=' + form + '-form] [data-test=add-line]').click();
  settle(() => lines() > before && document.activeElement?.classList.contains('pac-input') && openList(), done, start);`

const KEYSTROKE = `
  const [text, done] = arguments; ${PAGE}
  const field = document.activeElement;
  const start = performance.now();
  field.value = text;
  field.dispatchEvent(new Event('input'));
  settle(() => true, done, start);`

// Enter after two ArrowDowns picks the second entry; a press picks the fourth entry drawn.
const PICK = `
  const [how, done] = arguments; ${PAGE}
  const field = document.activeElement;
  const key = (k) => field.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
  let start;
  if (how === 'enter') {
    key('ArrowDown');
    key('ArrowDown');
    start = performance.now();
    key('Enter');
  } else {
    const entry = openList().querySelectorAll('li')[3];
    start = performance.now();
    entry.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }));
  }
  settle(() => field.value !== '' && !openList(), done, start);`

const REMOVE_LINES = `
  for (const b of [...document.querySelectorAll('[data-test=' + arguments[0] + '-form] [data-test=remove-line]')].reverse()) b.click();`

await withProgramOnCopy(source, async (driver) => {
  await loginOwner(driver, PIN)
  const products = (await call(driver, 'get_products')).filter((p) => p.is_active)
  await driver.executeScript(`${APP}.$router.push('/inventory')`)
  await poll(() => driver.executeScript(`return !!document.querySelector('[data-product]')`), 60000, 'the inventory screen')

  const series = []
  let drawn = 0
  for (const form of ['receipt', 'writeoff']) {
    await driver.executeScript(`document.querySelector('[data-test=new-${form}]').click()`)
    await poll(() => driver.executeScript(`return !!document.querySelector('[data-test=${form}-form]')`), 10000, `the ${form} form`)
    // The form loads the catalog when it opens; the picker is timed once it has it.
    await new Promise((r) => setTimeout(r, 1500))
    const adding = []
    const typing = []
    const picking = []
    const words = products.filter((_, i) => i % Math.floor(products.length / runs) === 0).map((p) => p.name.toLowerCase())
    for (let i = 0; i < runs; i++) {
      const ms = await driver.executeAsyncScript(ADD_LINE, form)
      if (ms === null) throw new Error(`"Add line" in the ${form} form did not open its picker within 30 s`)
      adding.push(ms)
      drawn = Math.max(drawn, await driver.executeScript(`return document.activeElement.closest('.pac').querySelectorAll('li').length`))
      // A name typed letter by letter to three letters, then emptied again (the whole catalog back).
      const word = words[i % words.length]
      for (const text of [word.slice(0, 1), word.slice(0, 2), word.slice(0, 3), '']) typing.push(await driver.executeAsyncScript(KEYSTROKE, text))
      picking.push(await driver.executeAsyncScript(PICK, i % 2 === 0 ? 'enter' : 'press'))
      await driver.executeScript(REMOVE_LINES, form)
    }
    await driver.executeScript(`document.querySelector('[data-test=${form}-form] [data-test=dialog-close]').click()`)
    series.push([`${form}: Add line -> open list laid out`, adding], [`${form}: keystroke -> list laid out`, typing], [`${form}: pick -> chosen, list closed`, picking])
  }
  console.log(`product picker, ${products.length} active products (at most ${drawn} entries drawn), ${source}, ${runs} runs`)
  printFigures(series)
})
