// How smoothly the long screens scroll in the real window at 1280x800, by real input: wheel clicks and
// PageDown presses sent by the X server (xdotool) into the window, while the page records the time of every
// frame it draws (requestAnimationFrame) and where its list stood. A scroll step's figure is the interval
// from the frame that showed the list moved to the next frame: the time that frame took to be drawn. The
// screens: the reports screen's revenue, stock and history tabs with the whole range of the sales loaded
// (on large.db, 250,000 sales, and huge.db, 1,000,000), the inventory screen's product list and the sales
// screen's catalog (huge.db's 10,000 products).
//
//   VARNO_BIN=<after>/src/bin/varno/varno VARNO_BIN_BEFORE=/work/baseline/varno \
//     WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) xvfb-run -a -s "-screen 0 2600x900x24" \
//     node bench/bench_scroll_ui.mjs [--rounds N] [--only revenue,history,...] [--dbs large,huge] \
//       [--css-after 'rules'] [--css-before 'rules'] [large.db] [huge.db]
//
// With VARNO_BIN_BEFORE both builds run at once, each on a copy of its own and in its own window side by
// side (hence the wide screen), and take turns screen by screen and round by round (A B, B A, ...), so a
// machine that other work loads stretches both alike. --css-after / --css-before add style rules to one
// build's page (the same binary may be named twice): what one style costs a screen, with all else equal.
// The databases default to $BENCH_DATA/large.db and huge.db, else /work/bench-data; each is copied into a
// data folder of its own, so the files themselves are never written. Not a test: it prints its figures
// (the target: each step within 33 ms at the median and 50 ms at the 90th percentile) and asserts nothing.
import { execFileSync } from 'node:child_process'
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { poll, searchWindows, setPeriod } from '../tests/e2e/harness.mjs'
import { APP, call, cpuTicks, loginOwner, programPid, salesRange, waitIdle, windowProcesses, withBuilds } from './ui_bench.mjs'

const argv = process.argv.slice(2)
const option = (name, fallback) => {
  const at = argv.indexOf(name)
  if (at < 0) return fallback
  const value = argv[at + 1]
  argv.splice(at, 2)
  return value
}
const rounds = Number(option('--rounds', 4))
const only = option('--only', null)?.split(',')
const dbNames = option('--dbs', 'large,huge').split(',')
const css = { after: option('--css-after', ''), before: option('--css-before', '') }
const data = process.env.BENCH_DATA || '/work/bench-data'
const files = { large: argv[0] ?? join(data, 'large.db'), huge: argv[1] ?? join(data, 'huge.db') }
const PIN = '1234'

// How each input is sent: wheel clicks (button 5) and PageDown presses, `count` of them `gap` ms apart, a
// steady hand's pace that keeps the list moving between frames.
const INPUTS = {
  wheel: { count: 40, gap: 30, steps: ['click', '--repeat', '40', '--delay', '30', '5'] },
  pagedown: { count: 14, gap: 110, steps: ['key', '--delay', '110', ...Array(14).fill('Page_Down')] },
}

// The screens: where they are, the element that scrolls, and what a person presses inside it before
// PageDown (a spot that does nothing of its own) so that the key scrolls that element. The catalog's rows
// each add their product when pressed: its list is given the focus by script instead.
const SCREENS = {
  revenue: { route: '/reports', tab: 'revenue', scroller: '.reports-view__body', press: '.report-card' },
  stock: { route: '/reports', tab: 'stock', scroller: '.reports-view__body', press: '.report-card' },
  history: { route: '/reports', tab: 'history', scroller: '.reports-view__body', press: '.report-card' },
  inventory: { route: '/inventory', scroller: '[data-test=products-table]', press: '[data-test=products-table] th' },
  catalog: { route: '/pos', scroller: '[data-catalog-list]', press: null },
}
const ON = { large: ['revenue', 'stock', 'history'], huge: ['revenue', 'stock', 'history', 'inventory', 'catalog'] }

// Until the reports screen's loads have all ended and no panel says it loads.
const LOADED = `return !document.querySelector('[data-action="load"]').disabled
  && ![...document.querySelectorAll('.reports-view__body .report-panel__empty')].some((e) => /Загрузка|Жүктел|Loading/.test(e.textContent))`

// Linux counts processor time in ticks of 10 ms.
const TICK_MS = 10

const xdotool = (...args) => execFileSync('nice', ['-n', '-10', 'xdotool', ...args], { timeout: 60000 }).toString()

// The window of the program whose process is `pid`.
function windowOf(pid) {
  for (const id of searchWindows('--name', '^Varno POS$')) {
    try {
      if (Number(xdotool('getwindowpid', id).trim()) === pid) return id
    } catch {
      // A window without a process id (GTK's leader window).
    }
  }
  throw new Error(`no window of process ${pid}`)
}

// Opens `name` in the build's window and waits until it shows its rows with nothing loading.
async function open(build, name) {
  const { driver } = build
  const screen = SCREENS[name]
  const current = await driver.executeScript('return location.hash')
  if (current !== `#${screen.route}`) {
    await driver.executeScript(`${APP}.$router.push(arguments[0])`, screen.route)
  }
  if (screen.tab) {
    await poll(() => driver.executeScript(`return !!document.querySelector('[data-view="ReportsView"]')`), 60000, 'the reports screen')
    await poll(() => driver.executeScript(LOADED), 900000, 'the first load')
    if (!build.period) {
      build.period = await salesRange(driver)
      await setPeriod(driver, ...build.period)
      await driver.executeScript(`document.querySelector('[data-action="load"]').click()`)
      await poll(() => driver.executeScript(LOADED), 900000, 'the whole range')
    }
    await driver.executeScript(`document.querySelector('[data-tab="${screen.tab}"]').click()`)
    await poll(() => driver.executeScript(LOADED), 900000, `the ${screen.tab} tab`)
  }
  const rows = screen.tab ? 'tbody tr:not([data-row-pad])' : '[data-product]'
  await poll(
    () => driver.executeScript(`return document.querySelectorAll(arguments[0] + ' ' + arguments[1]).length > 5`, screen.scroller, rows),
    600000,
    `the rows of ${name}`,
  )
  await waitIdle([build.pid], { quietMs: 1000, stepMs: 100, limitMs: 600000 })
  return driver.executeScript(
    `const s = document.querySelector(arguments[0]); return { height: s.scrollHeight, view: s.clientHeight }`,
    screen.scroller,
  )
}

// The page's recorder: every frame's time and the list's place, and the inputs that arrived.
const RECORD = `
  const scroller = document.querySelector(arguments[0]);
  const record = { frames: [], wheels: 0, keys: 0, on: true };
  window.__scrollRecord = record;
  const count = (e) => { if (e.type === 'wheel') record.wheels++; else if (e.key === 'PageDown') record.keys++ };
  window.addEventListener('wheel', count, { capture: true, passive: true });
  window.addEventListener('keydown', count, true);
  record.stop = () => { record.on = false; window.removeEventListener('wheel', count, true); window.removeEventListener('keydown', count, true) };
  const frame = (t) => { record.frames.push([t, scroller.scrollTop]); if (record.on) requestAnimationFrame(frame) };
  requestAnimationFrame(frame);`

// Resolves once the list has not moved for 25 frames (or 20 s have passed), then stops the recorder.
const SETTLED = `
  const done = arguments[arguments.length - 1];
  const record = window.__scrollRecord;
  const started = performance.now();
  const check = () => {
    const f = record.frames;
    const still = f.length > 25 && f.slice(-25).every((x) => x[1] === f[f.length - 1][1]);
    if (still || performance.now() - started > 20000) {
      record.stop();
      done({ frames: f.map((x) => [x[0], x[1]]), wheels: record.wheels, keys: record.keys });
    } else setTimeout(check, 50);
  };
  check();`

// One scroll of the screen shown in `build` by `input`, from the list's top; answers the steps' intervals.
async function scrollOnce(build, name, input) {
  const { driver, window } = build
  const screen = SCREENS[name]
  xdotool('windowfocus', '--sync', window)
  // From the top, once the page has drawn it and calmed down.
  await driver.executeAsyncScript(
    `const [sel, done] = arguments; document.querySelector(sel).scrollTop = 0;
     requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)))`,
    screen.scroller,
  )
  const place = (sel) =>
    driver.executeScript(
      `const r = document.querySelector(arguments[0]).getBoundingClientRect();
       return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + Math.min(r.height, 600) / 2) }`,
      sel,
    )
  if (input === 'pagedown') {
    if (screen.press) {
      const at = await place(screen.press)
      xdotool('mousemove', '--window', window, String(at.x), String(at.y), 'click', '1')
    } else {
      await driver.executeScript(`const s = document.querySelector(arguments[0]); s.tabIndex = -1; s.focus()`, screen.scroller)
    }
  }
  // The pointer rests over the list, as a hand's does while it scrolls.
  const over = await place(screen.scroller)
  xdotool('mousemove', '--window', window, String(over.x), String(over.y))
  await driver.executeAsyncScript(`const done = arguments[0]; setTimeout(done, 200)`)
  await driver.executeScript(RECORD, screen.scroller)
  const processes = windowProcesses(build.pid)
  const ticks = cpuTicks(processes)
  xdotool(...INPUTS[input].steps)
  const record = await driver.executeAsyncScript(SETTLED)
  const cpu = (cpuTicks(processes) - ticks) * TICK_MS
  const { frames } = record
  const steps = []
  for (let i = 1; i + 1 < frames.length; i++) {
    if (frames[i][1] !== frames[i - 1][1]) steps.push(frames[i + 1][0] - frames[i][0])
  }
  const seen = input === 'wheel' ? record.wheels : record.keys
  return { steps, distance: frames[frames.length - 1][1] - frames[0][1], seen, cpu }
}

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b)
  if (sorted.length === 0) return NaN
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))]
}
const median = (values) => {
  const s = [...values].sort((a, b) => a - b)
  const n = s.length
  return n === 0 ? NaN : n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2
}
const ms = (x) => x.toFixed(1).padStart(7)

// The figures of one screen on one database, a row for each input and build.
function printScreen(db, source, screen, opened) {
  console.log(`\n${db} ${screen} (${source}): ${rounds} rounds, the builds alternating; ms per scroll step`)
  console.log('(cpu: processor time of the program and the engine\'s processes over the scrolls, a step)')
  console.log(
    `${'screen input'.padEnd(20)} ${'build'.padEnd(7)} inputs   steps  median    p90    max    cpu  | round medians (p90s)`,
  )
  for (const input of Object.keys(INPUTS)) {
    const key = `${screen} ${input}`
    for (const build of opened) {
      const runs = build.results[key]
      const all = runs.flatMap((r) => r.steps)
      const perRound = runs.map((r) => `${median(r.steps).toFixed(0)} (${quantile(r.steps, 0.9).toFixed(0)})`).join(' ')
      const seen = runs.map((r) => r.seen).join('/')
      const cpu = runs.reduce((sum, r) => sum + r.cpu, 0) / Math.max(1, all.length)
      console.log(
        `${key.padEnd(20)} ${build.name.padEnd(7)} ${seen.padStart(6)} ${String(all.length).padStart(7)} ${ms(median(all))}${ms(quantile(all, 0.9))}${ms(Math.max(...all))}${ms(cpu)}  | ${perRound}`,
      )
    }
  }
  console.log('')
}

async function onDatabase(db) {
  const source = files[db]
  if (!existsSync(source)) {
    console.log(`${db}: no database at ${source}, skipped`)
    return
  }
  const screens = ON[db].filter((s) => !only || only.includes(s))
  if (screens.length === 0) return
  const builds = [['after', process.env.VARNO_BIN]]
  if (process.env.VARNO_BIN_BEFORE) builds.push(['before', process.env.VARNO_BIN_BEFORE])
  const startBuild = async (driver, program, name, k) => {
    // The owner with a shift open, so the sales screen asks for none.
    const owner = await loginOwner(driver, PIN)
    if (!(await call(driver, 'get_current_shift', { userId: owner.id }))) await call(driver, 'open_shift', { userId: owner.id })
    await driver.executeAsyncScript(
      `const [id, pin, done] = arguments; ${APP}.$pinia._s.get('auth').login(id, pin).then(done, done)`,
      owner.id,
      PIN,
    )
    const pid = programPid(program.driverPid)
    if (pid === null) throw new Error('the program process was not found')
    // The start's own work (the day's backup of the copy, the start-up reads) is over first.
    await waitIdle([pid], { quietMs: 2000, stepMs: 200, limitMs: 900000 })
    const window = windowOf(pid)
    xdotool('windowmove', window, String(k * 1300), '0')
    if (css[name]) {
      // A sheet made by script: the page's content policy refuses a style element's text.
      await driver.executeScript(
        `const sheet = new CSSStyleSheet(); sheet.replaceSync(arguments[0]);
         document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet]`,
        css[name],
      )
    }
    return { name, driver, pid, window, results: {} }
  }
  const measure = async (opened) => {
    for (const screen of screens) {
      for (const build of opened) {
        const size = await open(build, screen)
        console.log(`${db} ${screen} (${build.name}): list ${size.height} px high, ${size.view} px in view`)
      }
      for (let round = 0; round < rounds; round++) {
        const order = round % 2 === 0 ? opened : [...opened].reverse()
        for (const build of order) {
          for (const input of Object.keys(INPUTS)) {
            const result = await scrollOnce(build, screen, input)
            const key = `${screen} ${input}`
            ;(build.results[key] ??= []).push(result)
          }
        }
      }
      // Each screen's figures as soon as they are in: a later screen that fails leaves them printed.
      printScreen(db, source, screen, opened)
    }
  }
  await withBuilds(source, builds, startBuild, measure, { scriptMs: 900000 })
}

for (const db of dbNames) await onDatabase(db)
