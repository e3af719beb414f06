// What the scanning suites share: a scanner's and a hand's key gaps, the selectors and readers of the sales
// screen they check, and a shop open on the sales screen with products to scan and a shift of the owner.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { APP, invokeOk, poll, screenshot, searchWindows, startShop, storeLogin } from './harness.mjs'

export const PIN = '1234'
export const UNKNOWN = '4870009999998'
// A scanner's key gap, and a hand's.
export const SCANNER = 15
export const HAND = 150
// The page's scan pace, and the stall a loaded machine may put once into a scan of eight or more.
export const SCAN_PACE = 40
const STALL = 150

// Checks that keys sent as a scan reached the page as one: every gap within the scan pace, or, in a code
// of eight or more, all but one, that one under the stall limit (a busy machine holding a key back).
export function assertScanPace(code, gaps) {
  const slow = gaps.filter((gap) => gap > SCAN_PACE)
  const ok = slow.length === 0 || (code.length >= 8 && slow.length === 1 && slow[0] < STALL)
  assert.ok(ok, `a scan's gaps within the scan pace: ${gaps.join(', ')}`)
}
export const SEARCH = '[data-pos-search]'
export const SIZES = [
  [1280, 800],
  [1100, 700],
]

export const shown = (driver, css) =>
  driver.executeScript(
    `const e = document.querySelector(arguments[0]); return e ? e.textContent.replace(/[\\s\\u00a0\\u202f]+/g, ' ').trim() : null`,
    css,
  )
export const valueOf = (driver, css) => driver.executeScript(`return document.querySelector(arguments[0])?.value ?? null`, css)
export const cartLines = (driver) =>
  driver.executeScript(`return ${APP}.$pinia._s.get('cart').items.map((l) => [l.name, l.quantity])`)
export const click = async (driver, css) => (await driver.findElement({ css })).click()
export const pill = (driver) => shown(driver, '[data-pos="scanner"]')

// Screenshots of the screen as it is, at both window sizes, the window then back at 1280x800.
export async function atBothSizes(driver, suite, name) {
  for (const [width, height] of SIZES) {
    await driver.manage().window().setRect({ width, height })
    await screenshot(driver, suite, `${name}-${width}x${height}`)
  }
  await driver.manage().window().setRect({ width: 1280, height: 800 })
}

// The detail of the newest of `stored` (a shift's sales as `list_shift_sales` answers them).
export function newestSale(driver, stored) {
  const newest = stored.reduce((a, b) => (a.createdAt > b.createdAt || (a.createdAt === b.createdAt && a.id > b.id) ? a : b))
  return invokeOk(driver, 'get_sale_detail', { saleId: newest.id })
}

// A shop on the sales screen, the owner logged in with a shift open, and `products` ({ key: [name, barcode,
// price] }) made and received, 100 of each. Answers the shop with `made` (the products by key) and `shift`.
export async function openScanShop(products) {
  const shop = await startShop(PIN)
  const { driver, owner, unit } = shop
  const made = {}
  for (const [key, [name, barcode, price]] of Object.entries(products))
    made[key] = await invokeOk(driver, 'create_product', {
      name,
      barcode,
      unitId: unit.id,
      categoryId: null,
      price,
      minStock: '0',
      ageRestricted: false,
      isActive: true,
    })
  await invokeOk(driver, 'receive_goods', {
    supplierId: null,
    notes: null,
    lines: Object.values(made).map((p) => ({ productId: p.id, quantity: '100', costPerUnit: '300' })),
  })
  const shift = await invokeOk(driver, 'open_shift', { userId: owner.id })
  await storeLogin(driver, owner.id, PIN)
  await driver.executeScript(`${APP}.$router.push('/pos')`)
  await poll(() => driver.executeScript(`return !!document.querySelector('[data-product]')`), 20000, 'the sales screen')
  return { ...shop, made, shift }
}

// Real key events of the X server, as a keyboard-wedge scanner or a hand sends them: `steps` are xdotool's
// own commands (["type", "--delay", "30", "4870001"], ["key", "Return"], ["sleep", "0.1"]), run in one
// go to the window, which has the focus. Answers the gaps between the keydown events the page saw, in its
// own clock, once `count` of them arrived (every character typed and key pressed, unless given).
export async function xKeys(driver, steps, count = null) {
  const keysOf = (step) => step.slice(1).filter((arg, i, args) => !arg.startsWith('--') && !args[i - 1]?.startsWith('--'))
  const expected =
    count ?? steps.reduce((n, step) => n + (step[0] === 'type' ? [...step[step.length - 1]].length : step[0] === 'key' ? keysOf(step).length : 0), 0)
  await driver.executeScript(`window.__keyTimes = [];
    if (!window.__keyClock) {
      window.__keyClock = (e) => {
        window.__keyTimes.push(e.timeStamp);
        // When a character last came that no Enter has ended since.
        if ([...e.key].length === 1) window.__lastTyped = e.timeStamp;
        else if (e.key === 'Enter') window.__lastTyped = -Infinity;
      };
      window.addEventListener('keydown', window.__keyClock, true);
    }`)
  const id = searchWindows('--name', '^Varno POS$')[0]
  // xdotool waits its delay after every key of a step, the last one too: that key goes in a step of its
  // own with none, so the run ends with its last key.
  const ended = steps.flatMap((step) => {
    const keys = step[0] === 'key' && step[1] === '--delay' ? step.slice(3) : []
    return keys.length === 0 ? [step] : [...(keys.length > 1 ? [step.slice(0, -1)] : []), ['key', '--delay', '0', keys[keys.length - 1]]]
  })
  // Ahead of the builds and suites beside it, so that its keys leave at the pace asked.
  execFileSync('nice', ['-n', '-10', 'xdotool', 'windowfocus', '--sync', id, ...ended.flat()], { timeout: 30000 })
  await poll(async () => (await driver.executeScript('return window.__keyTimes.length')) >= expected, 10000, `${expected} keys in the page`, 10)
  const times = await driver.executeScript('return window.__keyTimes')
  return times.slice(1).map((t, i) => t - times[i])
}

// The X key names of the characters a test types.
const KEYSYMS = { ',': 'comma', '.': 'period', ' ': 'space', '-': 'minus', '+': 'plus' }

// xdotool's step that types `text` `gap` ms a key, then Enter when `enter`, as key presses (its type
// command sends a newline as a key of its own, not as Enter, and takes every word after it as text).
export const typed = (text, gap, enter = false) => [
  ['key', '--delay', String(gap), ...[...text].map((ch) => KEYSYMS[ch] ?? ch), ...(enter ? ['Return'] : [])],
]

// Keys by their places, as a keyboard or a wedge scanner sends them whatever layout is active: the X key
// codes of the active keymap's named keys (xkbcomp's dump of it), sent as raw key codes by XTest. Key
// names would not do: xdotool maps a name the layout lacks to a spare key code of its own, which hides
// what the layout really types there.
export function setLayout(layout) {
  execFileSync('setxkbmap', [layout], { timeout: 10000 })
  activeCodes = null
}

// The active keymap's key codes by name, read once per layout.
let activeCodes = null
function keymapCodes() {
  activeCodes ??= readKeymapCodes()
  return activeCodes
}

function readKeymapCodes() {
  const dump = execFileSync('xkbcomp', ['-xkb', process.env.DISPLAY, '-'], { timeout: 10000, stdio: ['ignore', 'pipe', 'ignore'] }).toString()
  const codes = new Map()
  // xdotool reads a word that names a keysym as that keysym and only a number that names none as a key
  // code: "9" (the code of Escape) would press the key of the digit 9. Three digits name no keysym.
  for (const [, name, code] of dump.matchAll(/<([A-Z0-9]+)>\s*=\s*(\d+);/g)) if (!codes.has(name)) codes.set(name, code.padStart(3, '0'))
  return codes
}

const ROWS = { AD: 'qwertyuiop', AC: 'asdfghjkl', AB: 'zxcvbnm' }
const PUNCTUATION = { '-': 'AE11', '.': 'AB09', '/': 'AB10', ' ': 'SPCE', ',': 'AB08' }
// The key of a US layout's character: [its key's name, with Shift].
function placeOf(ch, keypad) {
  if (/[0-9]/.test(ch)) return [keypad ? `KP${ch}` : `AE${String(ch === '0' ? 10 : Number(ch)).padStart(2, '0')}`, false]
  for (const [row, letters] of Object.entries(ROWS)) {
    const at = letters.indexOf(ch.toLowerCase())
    if (at >= 0) return [`${row}${String(at + 1).padStart(2, '0')}`, ch !== ch.toLowerCase()]
  }
  if (ch in PUNCTUATION) return [PUNCTUATION[ch], false]
  throw new Error(`no key for ${ch}`)
}

// xdotool's step that presses, `gap` ms apart, the keys a US layout types `text` with (from the keypad
// when `keypad`), then Enter (the keypad's with `keypad`) when `enter`; `named` are further keys by their
// xkb names ("RTRN", "ESC", "TAB", "LCTL+AC01"). Answers the step and the count of keydowns it makes.
export function placedKeys(text, gap, { enter = false, keypad = false, named = [] } = {}) {
  const codes = keymapCodes()
  const code = (name) => codes.get(name) ?? assert.fail(`no key ${name} in the keymap`)
  // A Shift alone first, which reads as nothing: whatever a loaded machine makes xdotool's first key of a
  // run wait falls before the keys that are timed.
  let downs = 1
  const tokens = [code('LFSH'), ...[...text].map((ch) => {
    const [name, shift] = placeOf(ch, keypad)
    downs += shift ? 2 : 1
    return shift ? `${code('LFSH')}+${code(name)}` : code(name)
  })]
  for (const name of [...named, ...(enter ? [keypad ? 'KPEN' : 'RTRN'] : [])]) {
    const parts = name.split('+')
    downs += parts.length
    tokens.push(parts.map(code).join('+'))
  }
  return { steps: [['key', '--delay', String(gap), ...tokens]], downs }
}

// The keys of xkb names `names` ("AE10" is the key of 0 on a US layout), with Shift where a name has
// "+" before it ("LFSH+AE10"), `gap` ms apart: what a person types under the active layout.
export const namedKeys = (names, gap) => placedKeys('', gap, { named: names })

// The page settled (its frames drawn, its calls answered), so that no work of its own holds the keys of
// a scan back; and past the stall limit since a character typed and not yet ended by an Enter, so that
// it is not taken for the scan's first.
export const settle = (driver) =>
  driver.executeAsyncScript(`const done = arguments[0];
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const last = window.__lastTyped ?? -Infinity;
      setTimeout(done, Math.max(50, last + ${STALL + 20} - performance.now()));
    }))`)

// A scan as a wedge scanner types it, `gap` ms a key by the keys' places and then Enter (none with
// `enter: false`; the keypad's with `keypad`), into whatever has the focus; checked as a scan's pace in the
// page's own clock (the lead-in Shift's gap is none of the scan's).
export async function scanKeys(driver, code, { gap = SCANNER, enter = true, keypad = false } = {}) {
  await settle(driver)
  const { steps, downs } = placedKeys(code, gap, { enter, keypad })
  assertScanPace(code, (await xKeys(driver, steps, downs)).slice(1))
}

// Keys a person presses `gap` ms apart into whatever has the focus, by xdotool's key names; and text a
// person types, then Enter when `enter`.
export const pressKeys = (driver, keys, gap = 80) => xKeys(driver, [['key', '--delay', String(gap), ...keys]])
export const typeByHand = (driver, text, { enter = false, gap = HAND } = {}) => xKeys(driver, typed(text, gap, enter))

export const activeIs = (driver, css) => driver.executeScript(`return document.activeElement?.matches(arguments[0]) ?? false`, css)

// The cart emptied, and the search field too: F2 takes the focus there, Escape empties it.
export async function freshCart(driver) {
  await driver.executeScript(`${APP}.$pinia._s.get('cart').clearCart()`)
  await pressKeys(driver, ['F2'])
  await poll(() => activeIs(driver, SEARCH), 5000, 'the focus in the search field')
  await pressKeys(driver, ['Escape'])
}
