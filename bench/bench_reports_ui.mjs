// The reports screen in the real window on the 1,000,000-sale database (bench/make_databases.sh makes it
// as huge.db): each tab loaded for the last month and for the last year of the data. A load is timed
// inside the page, from the click on the load button to the frame after every load of the screen has
// ended and its figures are in the document; median of N runs after one unmeasured warm-up.
//
//   VARNO_BIN=<build>/src/bin/varno/varno WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/bench_reports_ui.mjs [huge.db] [runs]
//
// The database defaults to $BENCH_DATA/huge.db, else /work/bench-data/huge.db; it is copied into a data
// folder of its own, so the file itself is never written. Not a test: it prints its figures (targets: one
// month within 1 s, one year within 3 s) and asserts nothing about them.
import { join } from 'node:path'
import { poll, setPeriod } from '../tests/e2e/harness.mjs'
import { APP, call, loginOwner, memoryOf, programPid, resetPeak, stats, withProgramOnCopy } from './ui_bench.mjs'

const source = process.argv[2] ?? join(process.env.BENCH_DATA || '/work/bench-data', 'huge.db')
const runs = Number(process.argv[3] ?? 5)
const PIN = '1234'

const fixed = (x) => x.toFixed(0).padStart(8)

// The same tab's commands alone, straight over the bridge and at once as the screen sends them: what is
// left of a load beyond this is the screen's own work (rendering included).
const COMMANDS = `
  const [tab, from, to, done] = arguments;
  const invoke = (name, args) => window.varno.invoke(name, args);
  const calls = {
    revenue: () => [invoke('get_revenue_report', { from, to, cashierId: null }),
                    invoke('get_revenue_chart', { from, to, groupBy: 'day', cashierId: null })],
    stock: () => [invoke('get_stock_report', {})],
    history: () => [invoke('list_sales_history', { from, to, cashierId: null, paymentMethodId: null, amountMin: null, amountMax: null })],
  }[tab];
  const start = performance.now();
  Promise.all(calls()).then(() => done(performance.now() - start), (e) => done(-1));`

// One load: the click on the load button starts the clock; it stops at the frame after the button is
// enabled again (every load of the screen has ended) with no panel still saying it loads.
const LOAD = `
  const [done] = arguments;
  const button = document.querySelector('[data-action="load"]');
  const busy = () => button.disabled
    || [...document.querySelectorAll('.reports-view__body .report-panel__empty')].some((e) => e.textContent.includes('Загрузка'));
  const start = performance.now();
  button.click();
  const check = () => {
    if (!busy()) requestAnimationFrame(() => done(performance.now() - start));
    else requestAnimationFrame(check);
  };
  requestAnimationFrame(check);`

const addDays = (date, days) => new Date(Date.parse(`${date}T00:00:00Z`) + days * 86400000).toISOString().slice(0, 10)

await withProgramOnCopy(source, async (driver, program) => {
  await loginOwner(driver, PIN)
  await driver.executeScript(`${APP}.$router.push('/reports')`)
  await poll(() => driver.executeScript(`return !!document.querySelector('[data-view="ReportsView"]')`), 60000, 'the reports screen')

  // The periods end on the last day with sales.
  const last = (await call(driver, 'list_sales_history', {
    from: '2000-01-01', to: '2999-12-31', cashierId: null, paymentMethodId: null, amountMin: null, amountMax: null,
  }))[0].createdAt.slice(0, 10)
  const periods = [
    ['one month', addDays(last, -29), last],
    ['one year', addDays(last, -364), last],
  ]

  // The window's `varno` process: its memory on the open screen, then its peak over each tab's loads.
  const pid = programPid(program.driverPid)
  const before = pid && memoryOf(pid)
  const peaks = []

  const results = []
  for (const tab of ['revenue', 'stock', 'history']) {
    if (pid) resetPeak(pid)
    await driver.findElement({ css: `[data-tab="${tab}"]` }).click()
    await poll(() => driver.executeScript(`return !document.querySelector('[data-action="load"]').disabled`), 600000, `the ${tab} tab`)
    for (const [name, from, to] of periods) {
      await setPeriod(driver, from, to)
      await driver.executeAsyncScript(LOAD)
      const ms = []
      for (let i = 0; i < runs; i += 1) ms.push(await driver.executeAsyncScript(LOAD))
      const banner = await driver.executeScript(`return document.querySelector('[data-banner]')?.textContent.trim() ?? ''`)
      const bare = []
      for (let i = 0; i < runs; i += 1) bare.push(await driver.executeAsyncScript(COMMANDS, tab, from, to))
      results.push({ what: `${tab}, ${name} (${from}..${to})`, ms, bare, banner })
    }
    if (pid) peaks.push([tab, memoryOf(pid)])
  }

  console.log(`reports screen on ${source}, ${runs} runs per row after one warm-up`)
  console.log('what                                            n      min   median      max   commands alone (median)   (ms)')
  for (const { what, ms, bare, banner } of results) {
    const s = stats(ms)
    const b = stats(bare)
    console.log(
      `${what.padEnd(46)} ${String(s.n).padStart(3)} ${fixed(s.min)} ${fixed(s.median)} ${fixed(s.max)} ${fixed(b.median)}` +
        (banner ? `   banner: ${banner}` : ''),
    )
  }
  if (!pid) {
    console.log('memory: the window\'s varno process was not found')
    return
  }
  const mb = (x) => `${x.toFixed(0)} MB`
  const after = memoryOf(pid)
  console.log(`varno on the open screen: RSS ${mb(before.rss)} (anonymous ${mb(before.anon)}, file and shared ${mb(before.file)})`)
  for (const [tab, m] of peaks) console.log(`varno peak over the ${tab} tab's loads: ${mb(m.peak)}`)
  console.log(`varno after all tabs: RSS ${mb(after.rss)} (anonymous ${mb(after.anon)}, file and shared ${mb(after.file)})`)
}, { scriptMs: 600000 })
