// What a person sees of two builds, pixel by pixel: the login, sales and reports screens at 1280x800 in
// ru, kk and en, each build started on a copy of the same prepared file (the owner's shift already open,
// so both show the same shift), both windows shot within the same minute (the screens show the clock).
// Prints for each screen the pixels that differ, how many of them lie at the edge of a box that casts a
// shadow (within 8 px outside its border box or 2 px inside its edge) and how many elsewhere, the largest
// difference of a channel, and the boxes whose edges hold them.
//
//   VARNO_BIN=<after> VARNO_BIN_BEFORE=<before> WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) \
//     xvfb-run -a -s "-screen 0 2600x900x24" node bench/compare_screens.mjs [database file] [out folder]
//
// The database defaults to $BENCH_DATA/small.db, else /work/bench-data/small.db, and is copied first, so it
// is never written. Both builds' caret is hidden (a blinking caret would differ by chance). With an out
// folder, each pair of screenshots and a map of the differing pixels are written there as PNG files. Not a
// test: it prints its figures and asserts nothing.
import { execFileSync } from 'node:child_process'
import { copyFileSync, existsSync, mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { deflateSync, inflateSync } from 'node:zlib'
import { makeDataFolder, poll, restingScreenshot, searchWindows, setPeriod, startProgram } from '../tests/e2e/harness.mjs'
import { APP, call, loginOwner, programPid, waitIdle, withBuilds } from './ui_bench.mjs'

const [sourceArg, outDir] = process.argv.slice(2)
const source = sourceArg ?? join(process.env.BENCH_DATA || '/work/bench-data', 'small.db')
const builds = [
  ['before', process.env.VARNO_BIN_BEFORE],
  ['after', process.env.VARNO_BIN],
]
if (!builds.every(([, bin]) => bin)) {
  console.error('VARNO_BIN and VARNO_BIN_BEFORE must name the two builds')
  process.exit(2)
}
const PIN = '1234'
const LOCALES = ['ru', 'kk', 'en']
// The period the reports screen shows: the months of small.db's sales.
const PERIOD = ['2026-01-01', '2026-03-31']
if (outDir) mkdirSync(outDir, { recursive: true })

// ---- PNG, as the driver sends it (8 bits a channel, RGB or RGBA, not interlaced) ----

function decodePng(buffer) {
  let at = 8
  let width = 0
  let height = 0
  let type = 0
  const data = []
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at)
    const kind = buffer.toString('latin1', at + 4, at + 8)
    const body = buffer.subarray(at + 8, at + 8 + length)
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0)
      height = body.readUInt32BE(4)
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unsupported PNG')
      type = body[9]
    } else if (kind === 'IDAT') data.push(body)
    at += 12 + length
  }
  const channels = { 2: 3, 6: 4 }[type]
  if (!channels) throw new Error(`unsupported PNG colour type ${type}`)
  const raw = inflateSync(Buffer.concat(data))
  const stride = width * channels
  const out = Buffer.alloc(width * height * 3)
  let previous = Buffer.alloc(stride)
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)]
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)))
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0
      const b = previous[i]
      const c = i >= channels ? previous[i - channels] : 0
      let add = 0
      if (filter === 1) add = a
      else if (filter === 2) add = b
      else if (filter === 3) add = (a + b) >> 1
      else if (filter === 4) {
        const p = a + b - c
        const pa = Math.abs(p - a)
        const pb = Math.abs(p - b)
        const pc = Math.abs(p - c)
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c
      }
      line[i] = (line[i] + add) & 0xff
    }
    for (let x = 0; x < width; x++) line.copy(out, (y * width + x) * 3, x * channels, x * channels + 3)
    previous = line
  }
  return { width, height, rgb: out }
}

function encodePng(width, height, rgb) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
    return c >>> 0
  })
  const crc = (bytes) => {
    let c = 0xffffffff
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8)
    return (c ^ 0xffffffff) >>> 0
  }
  const chunk = (kind, body) => {
    const head = Buffer.alloc(8)
    head.writeUInt32BE(body.length, 0)
    head.write(kind, 4, 'latin1')
    const tail = Buffer.alloc(4)
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), body])), 0)
    return Buffer.concat([head, body, tail])
  }
  const header = Buffer.alloc(13)
  header.writeUInt32BE(width, 0)
  header.writeUInt32BE(height, 4)
  header[8] = 8
  header[9] = 2
  const lines = Buffer.alloc(height * (width * 3 + 1))
  for (let y = 0; y < height; y++) rgb.copy(lines, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3)
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(lines)),
    chunk('IEND', Buffer.alloc(0)),
  ])
}

// ---- the page ----

// The boxes in view that cast a shadow, with their border boxes (a panel's edge pieces stand for it).
const SHADOWED = `
  const found = [];
  for (const el of document.querySelectorAll('body *')) {
    // A box casts a shadow itself, or through the pieces of its outline (its ::before and the rest).
    const own = getComputedStyle(el).boxShadow;
    const shadow = own !== 'none' ? own : getComputedStyle(el, '::before').boxShadow;
    if (shadow === 'none' || (own === 'none' && el.classList.contains('report-panel__edges'))) continue;
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.bottom < 0 || r.top > innerHeight) continue;
    found.push({ name: el.tagName.toLowerCase() + '.' + String(el.className).split(' ')[0], shadow,
      left: r.left, top: r.top, right: r.right, bottom: r.bottom,
      radius: parseFloat(getComputedStyle(el).borderTopLeftRadius) || 0 });
  }
  return found;`

const setLocale = (driver, code) =>
  driver.executeScript(`localStorage.setItem('varno_locale', arguments[0]); ${APP}.$i18n.locale = arguments[0]`, code)

const minute = () => new Date().toISOString().slice(0, 16)

// How far outside its box a shadow reaches (the offset and three times the blur's deviation, and one
// more), and how far inside the box its edge's pixels lie (antialiased with what is under them).
const REACH = 8
const INSIDE = 2

function compare(name, shots, shadowed) {
  const [a, b] = shots
  if (a.width !== b.width || a.height !== b.height) {
    console.log(`${name}: sizes differ (${a.width}x${a.height} and ${b.width}x${b.height})`)
    return
  }
  // Within the reach of a shadow (its blur and offset) outside a box, or by its edge just inside it (the
  // rounded corners' curve counts as the edge).
  const near = (x, y) => {
    for (const box of shadowed) {
      const reach = x >= box.left - REACH && x < box.right + REACH && y >= box.top - REACH && y < box.bottom + REACH
      if (!reach) continue
      const l = box.left + INSIDE
      const r = box.right - INSIDE
      const t = box.top + INSIDE
      const b = box.bottom - INSIDE
      let inside = x >= l && x < r && y >= t && y < b
      const cx = Math.min(Math.max(x, box.left + box.radius), box.right - box.radius)
      const cy = Math.min(Math.max(y, box.top + box.radius), box.bottom - box.radius)
      if (inside && (cx !== x || cy !== y)) inside = Math.hypot(x - cx, y - cy) <= box.radius - INSIDE
      if (!inside) return box
    }
    return null
  }
  let differing = 0
  let edge = 0
  let largest = 0
  const where = new Map()
  const elsewhere = []
  const map = Buffer.from(b.rgb)
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      const i = (y * a.width + x) * 3
      const d = Math.max(...[0, 1, 2].map((k) => Math.abs(a.rgb[i + k] - b.rgb[i + k])))
      if (d === 0) continue
      differing++
      largest = Math.max(largest, d)
      map[i] = 255
      map[i + 1] = 0
      map[i + 2] = 255
      const box = near(x + 0.5, y + 0.5)
      if (box) {
        edge++
        where.set(box.name, (where.get(box.name) ?? 0) + 1)
      } else if (elsewhere.length < 5) elsewhere.push(`${x},${y}`)
    }
  }
  const boxes = [...where].map(([n, c]) => `${n} ${c}`).join(', ')
  console.log(
    `${name.padEnd(14)} differing ${String(differing).padStart(6)}  at shadow edges ${String(edge).padStart(6)}  elsewhere ${String(differing - edge).padStart(5)}` +
      `  largest ${String(largest).padStart(3)}${boxes ? `  (${boxes})` : ''}${elsewhere.length ? `  elsewhere e.g. ${elsewhere.join(' ')}` : ''}`,
  )
  if (outDir) {
    writeFileSync(join(outDir, `${name}-before.png`), encodePng(a.width, a.height, a.rgb))
    writeFileSync(join(outDir, `${name}-after.png`), encodePng(b.width, b.height, b.rgb))
    writeFileSync(join(outDir, `${name}-diff.png`), encodePng(b.width, b.height, map))
  }
}

// ---- the run ----

// One file for both builds, with the owner's PIN set and a shift open: what each screen shows the same.
// The program that prepares it has ended (its processes gone, the database closed) before it is used.
async function prepare() {
  const folder = makeDataFolder()
  const dataDir = join(folder.root, 'data', 'kz.varno.pos')
  mkdirSync(dataDir, { recursive: true })
  copyFileSync(source, join(dataDir, 'varno.db'))
  const program = await startProgram(folder, { program: builds[1][1] })
  try {
    const { driver } = program
    await driver.manage().setTimeouts({ script: 60000 })
    const owner = await loginOwner(driver, PIN)
    if (!(await call(driver, 'get_current_shift', { userId: owner.id }))) await call(driver, 'open_shift', { userId: owner.id })
  } finally {
    await program.stop()
  }
  // The write-ahead log the program may have left is folded into the file, which is copied alone.
  const prepared = join(folder.root, 'prepared.db')
  for (const suffix of ['', '-wal']) {
    if (existsSync(join(dataDir, `varno.db${suffix}`))) copyFileSync(join(dataDir, `varno.db${suffix}`), `${prepared}${suffix}`)
  }
  execFileSync('sqlite3', [prepared, 'PRAGMA wal_checkpoint(TRUNCATE);'])
  return { folder, prepared }
}

let opened = []

// Each build on its copy, its window beside the other's, its caret hidden.
async function open(driver, program, name, k) {
  const pid = programPid(program.driverPid)
  await waitIdle([pid], { quietMs: 1500, stepMs: 200, limitMs: 300000 })
  const window = searchWindows('--name', '^Varno POS$').find(
    (id) => Number(execFileSync('xdotool', ['getwindowpid', id]).toString().trim()) === pid,
  )
  execFileSync('xdotool', ['windowmove', window, String(k * 1300), '0'])
  await driver.executeScript(`const sheet = new CSSStyleSheet(); sheet.replaceSync('* { caret-color: transparent !important }');
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet]`)
  return { name, driver }
}

// Both builds brought to the same screen, then shot within one minute (tried again across a minute's turn).
async function both(name, bring) {
  for (const build of opened) await bring(build.driver)
  for (let attempt = 0; attempt < 3; attempt++) {
    const at = minute()
    const shots = []
    const shadowed = []
    for (const build of opened) {
      shots.push(decodePng(await restingScreenshot(build.driver)))
      if (build.name === 'after') shadowed.push(...(await build.driver.executeScript(SHADOWED)))
    }
    if (minute() === at) return compare(name, shots, shadowed)
  }
  console.log(`${name}: the clock turned during every attempt`)
}

async function run(started) {
  opened = started
  execFileSync('xdotool', ['mousemove', '2590', '890'])
  console.log(`screens of ${builds[0][1]} (before) and ${builds[1][1]} (after) on ${source}`)
  for (const locale of LOCALES) {
    await both(`login-${locale}`, async (driver) => {
      await setLocale(driver, locale)
      await poll(() => driver.executeScript(`return !!document.querySelector('[data-view=AuthView]') || location.hash === '#/auth'`), 30000, 'login')
      await driver.executeAsyncScript('const done = arguments[0]; setTimeout(done, 1500)')
    })
  }
  for (const build of opened) {
    const owner = (await call(build.driver, 'get_users')).find((u) => u.role === 'owner')
    await build.driver.executeAsyncScript(
      `const [id, pin, done] = arguments; ${APP}.$pinia._s.get('auth').login(id, pin).then(done, done)`,
      owner.id,
      PIN,
    )
  }
  for (const locale of LOCALES) {
    await both(`sales-${locale}`, async (driver) => {
      await setLocale(driver, locale)
      await driver.executeScript(`${APP}.$router.push('/pos')`)
      await poll(() => driver.executeScript(`return document.querySelectorAll('[data-catalog-list] [data-product]').length > 3`), 60000, 'the catalog')
      await driver.executeAsyncScript('const done = arguments[0]; setTimeout(done, 1500)')
    })
  }
  for (const locale of LOCALES) {
    await both(`reports-${locale}`, async (driver) => {
      await setLocale(driver, locale)
      await driver.executeScript(`${APP}.$router.push('/reports')`)
      await poll(() => driver.executeScript(`return !!document.querySelector('[data-view=ReportsView]') && !document.querySelector('[data-action="load"]').disabled`), 60000, 'reports')
      await setPeriod(driver, ...PERIOD)
      await driver.executeScript(`document.querySelector('[data-action="load"]').click()`)
      await driver.executeAsyncScript('const done = arguments[0]; setTimeout(done, 500)')
      await poll(() => driver.executeScript(`return !document.querySelector('[data-action="load"]').disabled`), 60000, 'the load')
      // The charts' own drawing animation.
      await driver.executeAsyncScript('const done = arguments[0]; setTimeout(done, 2500)')
    })
  }
}

const { folder, prepared } = await prepare()
try {
  await withBuilds(prepared, builds, open, run, { scriptMs: 120000 })
} finally {
  folder.remove()
}
