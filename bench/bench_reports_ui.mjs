// The reports screen in the real window on the 1,000,000-sale database (bench/make_databases.sh makes it
// as huge.db): each tab loaded for the last month and for the last year of the data. A load is timed
// inside the page, from the click on the load button to the frame after every load of the screen has
// ended and its figures are in the document; median of N runs after one unmeasured warm-up.
//
//   VARNO_BIN=<build>/src/bin/varno/varno WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) \
//     xvfb-run -a -s "-screen 0 1920x1080x24" node bench/bench_reports_ui.mjs [huge.db] [runs]
//
// With --whole-day it times the revenue tab alone over the whole range of the sales by day, in pairs: the
// screen's load, then the same two commands alone over the bridge (the back end's own time as the page
// gets it), and the ratio of each pair. VARNO_BIN_BEFORE names a second build (the one before a change),
// started beside the first on a copy of its own; the two take turns, pair by pair. Each row also has the
// floor of a load (the two frames it waits for, with nothing loading) and the processor time that the
// `varno` process and the engine's processes (the page's) spent on each side of the pair, which a busy
// machine stretches less than wall time.
//
// The database defaults to $BENCH_DATA/huge.db, else /work/bench-data/huge.db; it is copied into a data
// folder of its own, so the file itself is never written. Not a test: it prints its figures (targets: one
// month within 1 s, one year within 3 s) and asserts nothing about them.
import { join } from 'node:path'
import { poll, setPeriod } from '../tests/e2e/harness.mjs'
import {
  addDays,
  APP,
  call,
  cpuTicks,
  loginOwner,
  memoryOf,
  programPid,
  resetPeak,
  salesRange,
  stats,
  waitIdle,
  windowProcesses,
  withBuilds,
  withProgramOnCopy,
} from './ui_bench.mjs'

const wholeDay = process.argv.includes('--whole-day')
const positional = process.argv.slice(2).filter((a) => a !== '--whole-day')
const source = positional[0] ?? join(process.env.BENCH_DATA || '/work/bench-data', 'huge.db')
const runs = Number(positional[1] ?? 5)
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

// One load: the click on the load button starts the clock; it stops at the frame after the one drawn once
// the button is enabled again (every load of the screen has ended) with no panel still saying it loads.
// The page's changes are watched as they happen rather than looked for at every frame, which would make
// the engine draw frames of its own all through a long load.
const LOAD = `
  const [done] = arguments;
  const button = document.querySelector('[data-action="load"]');
  const busy = () => button.disabled
    || [...document.querySelectorAll('.reports-view__body .report-panel__empty')].some((e) => e.textContent.includes('Загрузка'));
  const start = performance.now();
  const observer = new MutationObserver(() => {
    if (busy()) return;
    observer.disconnect();
    requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));
  });
  observer.observe(document.querySelector('[data-view="ReportsView"]'),
    { subtree: true, childList: true, attributes: true, characterData: true });
  button.click();`

async function everyTab() {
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
}

// Two frames with nothing loading: what a load's end adds to any figure (the frame the figures are drawn
// in, and the next one, which shows they were).
const FRAMES = `
  const [done] = arguments;
  const start = performance.now();
  requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));`

// A program on its copy, logged in on the revenue tab with the whole range typed and loaded once, after
// its start's own work (the day's backup of the copy, the stock read) has ended.
async function openWholeRange(driver, program) {
  await loginOwner(driver, PIN)
  const pid = programPid(program.driverPid)
  if (pid === null) throw new Error('the program process was not found')
  await waitIdle([pid], { quietMs: 2000, stepMs: 200, limitMs: 900000 })
  await driver.executeScript(`${APP}.$router.push('/reports')`)
  await poll(() => driver.executeScript(`return !!document.querySelector('[data-view="ReportsView"]')`), 60000, 'the reports screen')
  await poll(() => driver.executeScript(`return !document.querySelector('[data-action="load"]').disabled`), 900000, 'the first load')
  const [from, to] = await salesRange(driver)
  await setPeriod(driver, from, to)
  await driver.executeAsyncScript(LOAD)
  await driver.executeAsyncScript(COMMANDS, 'revenue', from, to)
  return { from, to, pid, engine: windowProcesses(pid).slice(1) }
}

// Milliseconds of processor time from clock ticks (Linux counts them at 100 a second).
const TICK_MS = 10

// `script` run in the page, with its result and the processor time of the program and of the engine.
async function withCpu(build, script, ...args) {
  const program = cpuTicks([build.pid])
  const engine = cpuTicks(build.engine)
  const ms = await build.driver.executeAsyncScript(script, ...args)
  return { ms, program: (cpuTicks([build.pid]) - program) * TICK_MS, engine: (cpuTicks(build.engine) - engine) * TICK_MS }
}

async function wholeRangeByDay() {
  const builds = [['after', process.env.VARNO_BIN]]
  if (process.env.VARNO_BIN_BEFORE) builds.push(['before', process.env.VARNO_BIN_BEFORE])
  const measure = async (opened) => {
    for (let i = 0; i < runs; i += 1) {
      // The builds take turns, and so do the load and the commands alone within a pair.
      const order = i % 2 === 0 ? opened : [...opened].reverse()
      for (const build of order) {
        const { driver, from, to } = build
        const frames = await driver.executeAsyncScript(FRAMES)
        let screen, bare
        if (i % 2 === 0) {
          screen = await withCpu(build, LOAD)
          bare = await withCpu(build, COMMANDS, 'revenue', from, to)
        } else {
          bare = await withCpu(build, COMMANDS, 'revenue', from, to)
          screen = await withCpu(build, LOAD)
        }
        build.pairs.push({ screen, bare, frames })
      }
    }
    console.log(`revenue tab, the whole range by day, on ${source}: ${runs} pairs per build after one warm-up`)
    console.log('(ms; cpu: processor time of the varno process / of the engine\'s processes over the load, and over the commands alone)')
    console.log('build    range                      pair   screen  commands   frames   ratio   screen cpu     commands cpu')
    const row = (name, label, p) =>
      console.log(
        `${name.padEnd(8)} ${label.padEnd(26)} ${fixed(p.screen)}  ${fixed(p.bare)} ${fixed(p.frames)} ${p.ratio.toFixed(3).padStart(7)}` +
          `   ${fixed(p.screenProgram)} /${fixed(p.screenEngine)}   ${fixed(p.bareProgram)} /${fixed(p.bareEngine)}`,
      )
    for (const { name, from, to, pairs } of opened) {
      const rows = pairs.map(({ screen, bare, frames }) => ({
        screen: screen.ms,
        bare: bare.ms,
        frames,
        ratio: screen.ms / bare.ms,
        screenProgram: screen.program,
        screenEngine: screen.engine,
        bareProgram: bare.program,
        bareEngine: bare.engine,
      }))
      rows.forEach((p, i) => row(name, `${from}..${to} ${String(i + 1).padStart(4)}`, p))
      const median = {}
      for (const key of Object.keys(rows[0])) median[key] = stats(rows.map((p) => p[key])).median
      row(name, 'median', median)
    }
  }
  await withBuilds(
    source,
    builds,
    async (driver, program, name) => ({ name, driver, ...(await openWholeRange(driver, program)), pairs: [] }),
    measure,
    { scriptMs: 900000 },
  )
}

if (wholeDay) await wholeRangeByDay()
else await everyTab()
