// Starts the real varno program under WebKitWebDriver with a data folder of its own and answers a
// selenium session on its window. Each test gets a fresh folder; a restart reuses it.
import { execFileSync, spawn } from 'node:child_process'
import {
  mkdtempSync,
  rmSync,
  mkdirSync,
  createWriteStream,
  readFileSync,
  readdirSync,
  readlinkSync,
  realpathSync,
  statSync,
  writeFileSync,
} from 'node:fs'
import { tmpdir } from 'node:os'
import { basename, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import assert from 'node:assert/strict'
import net from 'node:net'
import { Capabilities, WebDriver } from 'selenium-webdriver'
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js'

export const binary = process.env.VARNO_BIN
const driverBinary = process.env.WEBKIT_WEBDRIVER || 'WebKitWebDriver'
if (!binary) throw new Error('VARNO_BIN must name the varno program')

// Program starts take turns across every suite on the machine (ctest runs several side by side), from the
// choice of the driver's port until the program's inspector server listens: WebKitWebDriver chooses the
// inspector's port by binding a free one and letting it go, so a start beside it that is handed the same
// port in that moment leaves one program without an inspector (its driver never gets a session), or its
// driver talking to another suite's program. The turn is a folder made atomically, naming its holder; a
// holder that has ended (a suite killed on its time limit) leaves it to the next.
const turnPath = join(tmpdir(), 'varno-e2e-start-turn')
const TURN_WAIT = 120000

function turnHolder() {
  try {
    return Number(readFileSync(join(turnPath, 'holder'), 'utf8'))
  } catch {
    return null
  }
}

function turnAbandoned() {
  const holder = turnHolder()
  if (holder) {
    try {
      process.kill(holder, 0)
      return false
    } catch (error) {
      return error.code === 'ESRCH'
    }
  }
  // Made but not yet named: only a holder that ended in between leaves it so for long.
  try {
    return Date.now() - statSync(turnPath).mtimeMs > 5000
  } catch {
    return false
  }
}

// Runs `body` in the machine's start turn and answers what it answers.
export async function inStartTurn(body) {
  const deadline = Date.now() + TURN_WAIT
  for (;;) {
    try {
      mkdirSync(turnPath)
      writeFileSync(join(turnPath, 'holder'), String(process.pid))
      break
    } catch (error) {
      if (error.code !== 'EEXIST') throw error
      if (turnAbandoned() || Date.now() > deadline) rmSync(turnPath, { recursive: true, force: true })
      else await new Promise((r) => setTimeout(r, 20))
    }
  }
  try {
    return await body()
  } finally {
    if (turnHolder() === process.pid) rmSync(turnPath, { recursive: true, force: true })
  }
}

// Whether something listens on 127.0.0.1:`port`, as the kernel's table says (no connection is made).
function listening(port) {
  const local = `0100007F:${port.toString(16).toUpperCase().padStart(4, '0')}`
  try {
    return readFileSync('/proc/net/tcp', 'utf8')
      .split('\n')
      .some((line) => {
        const [, address, , state] = line.trim().split(/\s+/)
        return address === local && state === '0A'
      })
  } catch {
    return false
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer()
    server.unref()
    server.on('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => resolve(port))
    })
  })
}

export function portOpen(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.end()
      resolve(true)
    })
    socket.on('error', () => resolve(false))
  })
}

async function waitForPort(port, deadline) {
  while (Date.now() < deadline) {
    if (await portOpen(port)) return
    await new Promise((r) => setTimeout(r, 50))
  }
  throw new Error(`WebKitWebDriver did not listen on ${port}`)
}

// The environment of a program run that keeps its data in `folder`.
export function programEnv(folder, extra = {}) {
  return {
    ...process.env,
    XDG_DATA_HOME: join(folder.root, 'data'),
    HOME: join(folder.root, 'home'),
    NO_COLOR: '1',
    // No session bus here: GTK's file chooser would warn on every settings write it tries.
    GSETTINGS_BACKEND: 'memory',
    ...extra,
  }
}

// A data folder (XDG_DATA_HOME and HOME inside it) that outlives program runs until removed.
export function makeDataFolder() {
  const root = mkdtempSync(join(tmpdir(), 'varno-e2e-'))
  mkdirSync(join(root, 'data'))
  mkdirSync(join(root, 'home'))
  return {
    root,
    // The program's processes may still be closing their files when the driver has gone (WebKit's
    // storage, the database's last checkpoint), so a removal that meets a folder refilled under it
    // tries again rather than failing the suite and leaving its printers running.
    remove: () => rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }),
  }
}

// Whether the program's start-up has ended (in success or failure), as the page asks it; a page without
// the bridge has nothing to wait for.
export function startupDone(driver) {
  return driver.executeAsyncScript(`const done = arguments[arguments.length - 1]
    if (!window.varno) done(document.readyState === 'complete')
    else window.varno.framework('startup.status').then((s) => done(s.done), () => done(true))`)
}

// Every process of one program run carries this mark in its environment: the driver, the program it
// launches and the web engine's processes the program starts, which outlive the program for a moment and
// are then no longer anyone's children that could be waited for.
const RUN_MARK = 'VARNO_E2E_RUN'
let runCount = 0
// The run behind each driver that startProgram answers, for waitForEnd.
const runs = new WeakMap()

// A process's state letter and parent, or null once it is gone.
export function processStat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8')
    const [state, parent] = text.slice(text.lastIndexOf(')') + 2).split(' ')
    return { state, parent: Number(parent) }
  } catch {
    return null
  }
}

// Whether the process runs: one that has ended (a zombie not yet reaped among them) does not.
export const processRunning = (pid) => !['Z', 'X', undefined].includes(processStat(pid)?.state)

// The processes running now whose environment holds the run's mark: [{ pid, exe, name, state }].
function runProcesses(mark) {
  const wanted = `${RUN_MARK}=${mark}`
  const found = []
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || !processRunning(entry)) continue
    try {
      if (!readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0').includes(wanted)) continue
      const exe = readlinkSync(`/proc/${entry}/exe`)
      found.push({ pid: Number(entry), exe, name: basename(exe), state: processStat(entry)?.state })
    } catch {
      // Ended while it was read.
    }
  }
  return found
}

// The last lines of a run's log, for an error that has to say what the program was doing.
function logTail(path, lines = 40) {
  try {
    return readFileSync(path, 'utf8').trimEnd().split('\n').slice(-lines).join('\n')
  } catch {
    return '(no log)'
  }
}

// Starts WebKitWebDriver and through it the program (with `env` added to its environment; `program`, a
// benchmark's other build, in place of VARNO_BIN), and waits for its start-up to end (unless told not
// to), so that every command a suite sends finds the state registered; answers { driver, driverPid, log(), stop() }.
// A start that fails ends whatever it had started and says what the program logged.
export async function startProgram(folder, options = {}) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await startOnce(folder, options)
    } catch (error) {
      // A port taken by something outside the suites in the moment the driver let it go: the program is
      // not at fault, and the next start gets other ports.
      if (attempt === 3 || !error.message.includes(INSPECTOR_REFUSED)) throw error
    }
  }
}

const INSPECTOR_REFUSED = 'Failed to start remote inspector server'

// The processes a process has started and not lost, as the kernel lists them for each of its threads.
function childrenOf(pid) {
  try {
    return readdirSync(`/proc/${pid}/task`).flatMap((thread) => {
      try {
        return readFileSync(`/proc/${pid}/task/${thread}/children`, 'utf8').split(' ').filter(Boolean).map(Number)
      } catch {
        return [] // ended
      }
    })
  } catch {
    return []
  }
}

// The port the program's inspector server was given (by the driver, in its environment), or null.
function inspectorPort(pid) {
  try {
    const entry = readFileSync(`/proc/${pid}/environ`, 'latin1')
      .split('\0')
      .find((e) => e.startsWith('WEBKIT_INSPECTOR_SERVER='))
    return entry ? Number(entry.slice(entry.lastIndexOf(':') + 1)) : null
  } catch {
    return null
  }
}

async function startOnce(folder, { env = {}, waitForStart = true, program = binary } = {}) {
  const programExe = realpathSync(program)
  const mark = `${process.pid}-${++runCount}`
  let port, logPath, log, child
  let programSeen = false
  const programRunning = () => {
    const running = runProcesses(mark).some((p) => p.exe === programExe)
    programSeen ||= running
    return running
  }
  // The program's pid once the driver has launched it, else undefined: asked of the driver's children
  // alone, since the turn asks often and a look through every process would take the processor from the
  // start it waits for.
  const launched = () => {
    const pid = childrenOf(child.pid).find((p) => {
      try {
        return readlinkSync(`/proc/${p}/exe`) === programExe
      } catch {
        return false // ended
      }
    })
    programSeen ||= pid !== undefined
    return pid
  }
  const inspectorRefused = () => {
    try {
      return readFileSync(logPath, 'utf8').includes(INSPECTOR_REFUSED)
    } catch {
      return false // not yet written
    }
  }
  // The driver waits for a program that has ended for as long as it is asked to: a program that has come
  // and gone fails the wait at once.
  const programAlive = (what) => {
    if (!programRunning() && programSeen) throw new Error(`the program ended before ${what}`)
  }
  let driver = null
  let sessionUp = false

  // Ends the session (the driver kills a program still running then) and the driver, and waits until
  // every process of the run has ended: the next start in the same data folder meets no program, web
  // engine or database of this one still closing. A program that a restart re-executed is no longer the
  // driver's, and is asked to end once the driver has gone.
  async function stop() {
    if (sessionUp) {
      try {
        await driver.quit()
      } catch {
        // The program may have ended already; the driver goes regardless.
      }
    }
    child?.kill('SIGTERM')
    const left = (pick = () => true) => runProcesses(mark).filter(pick)
    const signal = (processes, name) => {
      for (const p of processes) {
        try {
          process.kill(p.pid, name)
        } catch {
          // Ended meanwhile.
        }
      }
    }
    try {
      await poll(() => left((p) => p.pid === child?.pid).length === 0, 30000, 'the end of the driver')
      signal(left((p) => p.exe === programExe), 'SIGTERM')
      await poll(() => left().length === 0, 30000, 'the end of the run')
    } catch (error) {
      const named = left().map((p) => `${p.pid} ${p.name} (state ${p.state})`).join(', ')
      signal(left(), 'SIGKILL')
      throw new Error(`${error.message}; still running then, and killed: ${named}`)
    } finally {
      log?.end()
    }
  }

  try {
    await inStartTurn(async () => {
      port = await freePort()
      logPath = join(folder.root, `driver-${port}.log`)
      log = createWriteStream(logPath)
      child = spawn(driverBinary, [`--port=${port}`], {
        env: programEnv(folder, { ...env, [RUN_MARK]: mark }),
        stdio: ['ignore', 'pipe', 'pipe'],
      })
      child.stdout.pipe(log)
      child.stderr.pipe(log)
      await waitForPort(port, Date.now() + 15000)
      const caps = new Capabilities({
        'webkitgtk:browserOptions': { binary: program, args: ['--automation'] },
      })
      const executor = new Executor(new HttpClient(`http://127.0.0.1:${port}`))
      driver = WebDriver.createSession(executor, caps)
      const session = driver.getSession().then(() => (sessionUp = true))
      session.catch(() => {})
      // The turn ends once the program's inspector listens on the port the driver chose for it, or it
      // could not (the log says so, and the wait for the session below fails on it), or the program
      // ended, or a slow start has had the turn long enough.
      await poll(
        () => {
          if (sessionUp || inspectorRefused()) return true
          const pid = launched()
          if (pid === undefined) return programSeen
          const inspector = inspectorPort(pid)
          return inspector !== null && listening(inspector)
        },
        20000,
        "the program's inspector",
        20,
      ).catch(() => {})
    })
    await poll(
      () => {
        if (inspectorRefused()) throw new Error("the program's inspector could not listen")
        return sessionUp || programAlive('the driver had its session')
      },
      60000,
      "the driver's session",
    )
    // Every command first waits for the page's load to end: a load that never ends (its web process
    // stuck) fails within the start-up's minute rather than after the driver's own five.
    await driver.manage().setTimeouts({ script: 10000, pageLoad: 60000 })
    if (waitForStart) {
      await poll(
        () => programAlive('the end of its start-up') || startupDone(driver).catch(() => false),
        60000,
        'the end of the start-up',
      )
    }
  } catch (error) {
    await stop().catch((e) => (error.message += `; ${e.message}`))
    error.message += `\nthe program's log (${logPath}) ends with:\n${logTail(logPath)}`
    throw error
  }
  runs.set(driver, { programRunning })
  return {
    driver,
    driverPid: child.pid,
    log: () => readFileSync(logPath, 'utf8'),
    stop,
  }
}

// One program run for `body(driver, folder)`, in `kept` (left in place) or else in a fresh data folder
// (removed afterwards).
export async function withProgram(body, kept = null) {
  const folder = kept ?? makeDataFolder()
  try {
    const program = await startProgram(folder)
    try {
      await body(program.driver, folder)
    } finally {
      await program.stop()
    }
  } finally {
    if (!kept) folder.remove()
  }
}

// Registers `listener` (page-side source of a function) for the window's close requests.
export function listenForClose(driver, listener) {
  return driver.executeAsyncScript(
    `const done = arguments[0]; window.varno.onCloseRequested(${listener}).then(() => done());`,
  )
}

// Runs a bridge call in the page and answers { ok, value } or { ok: false, error }.
export function pageCall(driver, kind, name, args) {
  return driver.executeAsyncScript(
    `const [kind, name, args, done] = arguments;
     window.varno[kind](name, args).then(
       (value) => done({ ok: true, value: value === undefined ? null : value }),
       (error) => done({ ok: false, error }));`,
    kind,
    name,
    args,
  )
}

// Asks the shell to close or destroy the window without waiting for the answer: the window may be gone
// before the driver hears back.
export async function askWindow(driver, operation) {
  try {
    await driver.executeScript('window.varno.framework(arguments[0], {})', operation)
  } catch {
    // Ended already.
  }
}

// True once the program has ended: its window gone (every command to it fails) and its process exited,
// so that what follows (the driver's end, a start in the same data folder) finds it ended by itself.
export async function waitForEnd(driver, ms) {
  const deadline = Date.now() + ms
  const run = runs.get(driver)
  let windowGone = false
  while (Date.now() < deadline) {
    if (!windowGone) {
      try {
        await driver.getTitle()
      } catch {
        windowGone = true
      }
    }
    if (windowGone && !run?.programRunning()) return true
    await new Promise((r) => setTimeout(r, windowGone ? 50 : 200))
  }
  return false
}

// Asks `probe` again every `every` ms until it answers something truthy, and answers that; fails after `ms`.
export async function poll(probe, ms, what, every = 100) {
  const deadline = Date.now() + ms
  for (;;) {
    const found = await probe()
    if (found) return found
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`)
    await new Promise((r) => setTimeout(r, every))
  }
}

// The ids of the windows that `xdotool search` finds with these options; none when it finds nothing.
export function searchWindows(...options) {
  try {
    const found = execFileSync('xdotool', ['search', ...options], { stdio: ['ignore', 'pipe', 'ignore'] })
    return found.toString().split('\n').filter(Boolean)
  } catch {
    return []
  }
}

// Waits for the first window that `xdotool search` finds with these options; answers its id.
export function waitForWindow(ms, ...options) {
  return poll(() => searchWindows(...options)[0], ms, `a window (xdotool search ${options.join(' ')})`)
}

// Starts a bridge call in the page without waiting for it (a dialog it opens has to be answered first);
// answers a function that reads its outcome, { ok, value } or { ok: false, error }, or null while it runs.
export async function startPageCall(driver, kind, name, args) {
  const key = `__varno_e2e_${Math.random().toString(36).slice(2)}`
  await driver.executeScript(
    `const [key, kind, name, args] = arguments;
     window[key] = null;
     window.varno[kind](name, args).then(
       (value) => (window[key] = { ok: true, value: value === undefined ? null : value }),
       (error) => (window[key] = { ok: false, error }));`,
    key,
    kind,
    name,
    args,
  )
  return () => driver.executeScript('return window[arguments[0]]', key)
}

// Where the suites leave screenshots for a person to look at after `make test` (not committed).
export const artifactsDir = process.env.VARNO_E2E_ARTIFACTS || join(tmpdir(), 'varno-e2e-artifacts')

// Saves a PNG of what the window shows now as `<suite>/<name>.png` under the artifacts folder.
export async function screenshot(driver, suite, name) {
  const dir = join(artifactsDir, suite)
  mkdirSync(dir, { recursive: true })
  writeFileSync(join(dir, `${name}.png`), await restingScreenshot(driver))
}

// The screen at rest as a PNG: what a person would see once the transitions and animations now running (a
// panel sliding in) have ended; one that runs for ever (a spinner) is not waited for.
// The program draws its page without compositing, and then the engine answers a screenshot only after
// the page's next drawn frame: an idle page draws none, and the driver waits up to a minute for it (on
// the login screen, until the clock's next refresh). An empty box that changes its width, so invisibly,
// has the page drawn again until the screenshot is taken.
export async function restingScreenshot(driver) {
  await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const ending = document.getAnimations().filter((a) => a.effect?.getComputedTiming().endTime !== Infinity);
    Promise.race([Promise.allSettled(ending.map((a) => a.finished)), new Promise((r) => setTimeout(r, 2000))])
      .then(() => requestAnimationFrame(() => requestAnimationFrame(() => {
        const box = document.createElement('div');
        box.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none';
        document.documentElement.appendChild(box);
        let odd = false;
        const timer = setInterval(() => (box.style.width = (odd = !odd) ? '2px' : '1px'), 30);
        window.__screenshotBox = () => { clearInterval(timer); box.remove(); };
        done();
      })));`)
  try {
    return Buffer.from(await driver.takeScreenshot(), 'base64')
  } finally {
    await driver.executeScript('window.__screenshotBox?.(); delete window.__screenshotBox').catch(() => {})
  }
}

// The built front end's file of a module chunk (`money`, `index`, …), as the page addresses it.
export function chunkPath(base) {
  const dist = process.env.VARNO_UI_DIST
  if (!dist) throw new Error('VARNO_UI_DIST must name the built front end')
  const found = readdirSync(join(dist, 'assets')).filter((f) => f.startsWith(`${base}-`) && f.endsWith('.js'))
  if (found.length !== 1) throw new Error(`expected one ${base} chunk, found ${found.join(', ') || 'none'}`)
  return `/assets/${found[0]}`
}

// Imports a chunk of the page into the page (the very module instance the page uses) and calls one of
// its exports with `args`; answers { ok, value } or { ok: false, error } with the error's message.
export function callExport(driver, chunk, exportName, ...args) {
  return driver.executeAsyncScript(
    `const [path, name, args, done] = [arguments[0], arguments[1], arguments[2], arguments[arguments.length - 1]];
     import(path)
       .then((m) => {
         if (typeof m[name] !== 'function') throw new Error('no export ' + name + ' in ' + path);
         return m[name](...args);
       })
       .then((value) => done({ ok: true, value: value === undefined ? null : value }),
             (error) => done({ ok: false, error: error instanceof Error ? error.message : String(error) }));`,
    chunkPath(chunk),
    exportName,
    args,
  )
}

// The running page's app-wide objects ($pinia, $router, $i18n), as an expression for page scripts.
export const APP = `document.getElementById('app').__vue_app__.config.globalProperties`

const localeDir = fileURLToPath(new URL('../../ui/src/locales/', import.meta.url))
const catalogs = new Map()

// A text of the page's catalog for `locale` with its {placeholders} filled, as the page shows it.
export function catalogText(locale, key, values = {}) {
  if (!catalogs.has(locale)) catalogs.set(locale, JSON.parse(readFileSync(join(localeDir, `${locale}.json`), 'utf8')))
  const found = key.split('.').reduce((node, part) => node?.[part], catalogs.get(locale))
  assert.equal(typeof found, 'string', `catalog key ${key}`)
  return found.replace(/\{([A-Za-z]+)\}/g, (whole, name) => (name in values ? String(values[name]) : whole))
}

// A command over the bridge that has to succeed; answers its value.
export async function invokeOk(driver, name, args = {}) {
  const answer = await pageCall(driver, 'invoke', name, args)
  assert.equal(answer.ok, true, `${name}: ${JSON.stringify(answer.error)}`)
  return answer.value
}

// Waits for a fresh program's login route and answers the owner its database was seeded with, after
// giving it `pin` as its first PIN when one is named.
export async function seededOwner(driver, pin = null) {
  await poll(() => driver.executeScript(`return location.hash === '#/auth'`), 20000, 'the login route')
  const owner = (await invokeOk(driver, 'get_users')).find((u) => u.role === 'owner')
  if (pin !== null) await invokeOk(driver, 'setup_initial_pin', { userId: owner.id, newPin: pin })
  return owner
}

// The least a shop sells with, on a fresh program: the seeded owner with `pin`, a unit "шт" and a cash
// method "Наличные".
export async function basicShop(driver, pin) {
  const owner = await seededOwner(driver, pin)
  const unit = await invokeOk(driver, 'create_unit', { name: 'шт' })
  const cash = await invokeOk(driver, 'create_payment_method', { name: 'Наличные', isCash: true })
  return { owner, unit, cash }
}

// The program started on a fresh data folder with the basic shop made there: what a suite's run keeps.
export async function startShop(pin) {
  const folder = makeDataFolder()
  const program = await startProgram(folder)
  return { folder, program, driver: program.driver, ...(await basicShop(program.driver, pin)) }
}

// Logs a user in through the page's auth store: for suites whose subject is not the login screen.
export async function storeLogin(driver, userId, pin) {
  const result = await driver.executeAsyncScript(
    `const [id, pin, done] = arguments;
     ${APP}.$pinia._s.get('auth').login(id, pin).then(() => done('ok'), (e) => done(String(e)))`,
    userId,
    pin,
  )
  assert.equal(result, 'ok')
}

// Holds a lock on a database file from another process, as a second program writing it would, begun with
// `begin` ("BEGIN EXCLUSIVE" keeps readers of a rollback-journal file out; "BEGIN IMMEDIATE" keeps other
// writers of any file waiting for the engine's busy time-out, 5 s, and then failing). Answers the lock's
// release.
export async function holdDatabase(file, begin) {
  const holder = spawn('sqlite3', ['-batch', file], { stdio: ['pipe', 'pipe', 'inherit'] })
  const ended = new Promise((resolve) => holder.on('exit', resolve))
  let out = ''
  holder.stdout.on('data', (chunk) => (out += chunk))
  holder.stdin.write(`${begin};\nSELECT 'held';\n`)
  await poll(() => out.includes('held'), 10000, `the lock on ${file}`)
  return async () => {
    holder.stdin.end('COMMIT;\n')
    await ended
  }
}

// Runs `before` (page-side source, with `args` as arguments), reloads the page and waits for the new page
// on the login route, plus `ready` (a page-side condition) when given. The page being left is marked, so
// that it is never taken for the new one.
export async function reloadPage(driver, { before = '', args = [], ready = 'true', what = 'the page after a reload' } = {}) {
  await driver.executeScript(`window.__leaving = true; ${before}; location.reload()`, ...args)
  await poll(
    () =>
      driver.executeScript(
        `return !window.__leaving && !!document.getElementById('app')?.__vue_app__ && location.hash === '#/auth' && (${ready})`,
      ),
    10000,
    what,
  )
}

// Sets the period fields as a person types into them (the date fields read "YYYY-MM-DD" in every language).
export async function setPeriod(driver, from, to) {
  await driver.executeScript(
    `for (const [name, value] of [['from', arguments[0]], ['to', arguments[1]]]) {
       const field = document.querySelector('[data-period="' + name + '"]');
       field.value = value;
       field.dispatchEvent(new Event('input', { bubbles: true }));
     }`,
    from,
    to,
  )
}
