// The catalog through the real window over a given database (the 1,000,000-sale file of
// bench/make_databases.sh has 10,000 products): get_products from the page's call to its parsed answer,
// measured inside the page, median of N runs, once the start-up's builds are over. Beside it its floors in
// the same run: a command with a tiny answer (the bridge's fixed cost) and JSON.parse of the same answer's
// text in the page; bench/get_products_bench gives the dispatcher's own time.
//
//   VARNO_BIN=<build>/src/bin/varno/varno WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/bench_catalog_ui.mjs <database file> [runs]
//
// The file is copied into a fresh data folder first, so it is never changed. Not a test: it prints its
// figures (the target: 200 ms through the window) and asserts nothing about them.
import { existsSync } from 'node:fs'
import { loginOwner, printFigures, programPid, waitIdle, withProgramOnCopy } from './ui_bench.mjs'

const [source, runsArg] = process.argv.slice(2)
if (!source || !existsSync(source)) {
  console.error('usage: node bench/bench_catalog_ui.mjs <database file> [runs]')
  process.exit(2)
}
const runs = Number(runsArg ?? 15)

// One timing inside the page, in ms: `body` is the awaited expression; nothing of the answer goes back.
const TIMED = `
  const done = arguments[arguments.length - 1];
  const started = performance.now();
  Promise.resolve((async () => { BODY })()).then(
    (size) => done({ ms: performance.now() - started, size }),
    (error) => done({ error: String(error && error.message || error) }),
  );`

async function timed(driver, body) {
  const answer = await driver.executeAsyncScript(TIMED.replace('BODY', body))
  if (answer.error) throw new Error(answer.error)
  return answer
}

await withProgramOnCopy(source, async (driver, program) => {
  await loginOwner(driver, '1234')
  const pid = programPid(program.driverPid)
  // The start-up's builds and the first start's backup are over before the clock starts.
  if (pid !== null) await waitIdle([pid], { quietMs: 1000, stepMs: 200, limitMs: 600000 })
  const window = []
  const bridge = []
  const parse = []
  let size = 0
  for (let i = 0; i < runs; i++) {
    const products = await timed(driver, `const list = await window.varno.invoke('get_products'); return list.length`)
    window.push(products.ms)
    size = products.size
    bridge.push((await timed(driver, `await window.varno.invoke('get_time_zone'); return 0`)).ms)
    // The answer's text is made once, outside the clock; only its parse is timed.
    await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      window.varno.invoke('get_products').then((list) => { window.__catalogText = JSON.stringify(list); done() })`)
    parse.push((await timed(driver, `return JSON.parse(window.__catalogText).length`)).ms)
    await driver.executeScript('delete window.__catalogText')
  }
  console.log(`database: ${source}; ${size} products`)
  printFigures([
    ['get_products through the window', window],
    ['floor: get_time_zone through the window', bridge],
    ['floor: JSON.parse of the answer in the page', parse],
  ])
})
