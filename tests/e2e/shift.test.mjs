// The shell's shift controls in the real window, from a fresh data folder: the owner's first-launch demo
// offer, opening and closing a shift from the widget (Escape leaving either dialog), the guard that a close of the window meets while a
// shift is open (cancel, Escape, typing held off the screen behind it, exit without closing, close the
// shift and exit) across a restart in the same data folder, and what a cashier limited to the inventory
// screen is shown. Screenshots of every dialog in Russian, Kazakh and English go to the artifacts folder.
import { after, before, describe, it } from 'node:test'
import { execFileSync } from 'node:child_process'
import { join } from 'node:path'
import assert from 'node:assert/strict'
import { By, Key } from 'selenium-webdriver'
import { askWindow, makeDataFolder, pageCall, poll, reloadPage, screenshot, startProgram, waitForEnd } from './harness.mjs'

const SUITE = 'shift'
const OWNER_PIN = '1234'
const CASHIER_PIN = '1111'

// The running application's own objects, reached through the instance Vue leaves on its mount element.
const APP = `document.getElementById('app').__vue_app__.config.globalProperties`

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
// A text with the no-break spaces of number grouping as plain ones.
const plain = (text) => text?.replace(/[\u00a0\u202f]/g, ' ') ?? text

// The shift store's change reaches the window's close-request registration a bridge round trip later;
// nothing on screen shows it, so a close request waits this long after a shift was opened.
const REGISTRATION_MS = 800

describe('shift controls and the exit guard', () => {
  let folder
  let program
  let driver
  let owner
  let cashier
  let shiftId

  const $ = (css) => driver.findElement(By.css(css))
  const click = (css) => $(css).click()
  // A click that ends the program: the window may be gone before the driver hears back.
  const clickAsLast = async (css) => {
    const target = await $(css)
    await target.click().catch(() => {})
  }
  const present = (css) => driver.executeScript('return !!document.querySelector(arguments[0])', css)
  const text = (css) => driver.executeScript('return document.querySelector(arguments[0])?.innerText.trim() ?? null', css)
  const hash = () => driver.executeScript('return location.hash')
  const waitFor = (css, what = css) => poll(() => present(css), 5000, what)
  const waitGone = (css, what = css) => poll(async () => !(await present(css)), 5000, `${what} to go`)
  const waitHash = (wanted) => poll(async () => (await hash()) === wanted, 10000, `the route ${wanted}`)
  const call = async (name, args) => {
    const answer = await pageCall(driver, 'invoke', name, args)
    assert.equal(answer.ok, true, `${name}: ${JSON.stringify(answer)}`)
    return answer.value
  }
  const visibleNav = () =>
    driver.executeScript(
      `return [...document.querySelectorAll('[data-nav]')].filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.dataset.nav)`,
    )
  const layer = (css) => driver.executeScript('return getComputedStyle(document.querySelector(arguments[0]).parentElement).zIndex', css)

  async function start() {
    program = await startProgram(folder)
    driver = program.driver
    await waitHash('#/auth')
  }

  // Through the login screen's cards and keypad when the screen has them; otherwise as the screen would
  // leave the page, through the auth store and a navigation to the sales screen.
  async function loginAs(user, pin) {
    await waitHash('#/auth')
    let screen = false
    try {
      screen = await poll(() => present(`[data-user-id="${user.id}"]`), 3000, 'the login cards')
    } catch {
      screen = false
    }
    if (screen) {
      await click(`[data-user-id="${user.id}"]`)
      await waitFor('[data-key]', 'the PIN keypad')
      for (const key of pin) await click(`[data-key="${key}"]`)
      await click('[data-action="submit"]')
    } else {
      const failure = await driver.executeAsyncScript(
        `const [id, pin, done] = arguments; const g = ${APP};
         g.$pinia._s.get('auth').login(id, pin).then(() => g.$router.push('/pos')).then(() => done(null), (e) => done(String(e)))`,
        user.id,
        pin,
      )
      assert.equal(failure, null)
    }
    await waitHash('#/pos')
  }

  // Every text of the open dialogs fits its box.
  async function assertNothingClipped() {
    const clipped = await driver.executeScript(`return [...document.querySelectorAll('[data-dialog] *, .sw-full *')]
      .filter((e) => e.children.length === 0 && e.innerText && (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1)
                     && getComputedStyle(e).display !== 'inline')
      .map((e) => e.innerText)`)
    assert.deepEqual(clipped, [])
  }

  // The same screen in each language, switched in place (nothing stored, the page stays as it is).
  async function shots(name) {
    for (const locale of ['ru', 'kk', 'en']) {
      await driver.executeScript(`${APP}.$i18n.locale = arguments[0]`, locale)
      await sleep(150)
      await assertNothingClipped()
      await screenshot(driver, SUITE, `${name}-${locale}`)
    }
    await driver.executeScript(`${APP}.$i18n.locale = 'ru'`)
    await sleep(100)
  }

  before(async () => {
    folder = makeDataFolder()
    await start()
    const users = await call('get_users', {})
    owner = users.find((u) => u.role === 'owner')
    await call('setup_initial_pin', { userId: owner.id, newPin: OWNER_PIN })
    // The login screen read the users before the PIN was set.
    await reloadPage(driver)
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

  it("offers the owner's first login the demo data, which fills the reference lists", async () => {
    await loginAs(owner, OWNER_PIN)
    await waitFor('[data-dialog="demo"]', 'the demo data dialog')
    assert.equal(await layer('[data-dialog="demo"]'), '2500')
    // The sales screen's offer to open a shift waits underneath.
    assert.equal(await present('[data-dialog="shift-open"]'), true)
    assert.equal(await layer('[data-dialog="shift-open"]'), '1000')
    await shots('demo')
    // Escape leaves the offer on top, as its skip button does, and only it: the shift dialog stays. The
    // next page offers it again while the lists are still empty.
    await driver.actions().sendKeys(Key.ESCAPE).perform()
    await waitGone('[data-dialog="demo"]', 'the demo offer left by Escape')
    assert.equal(await present('[data-dialog="shift-open"]'), true)
    await reloadPage(driver)
    await loginAs(owner, OWNER_PIN)
    await waitFor('[data-dialog="demo"]', 'the demo data dialog again')
    await click('[data-action="demo-load"]')
    await waitGone('[data-dialog="demo"]', 'the demo data dialog')
    const units = await call('get_units', {})
    assert.deepEqual(units.map((u) => u.name).sort(), ['кг', 'л', 'уп', 'шт'])
    const methods = await call('get_payment_methods', {})
    assert.equal(methods.length, 3)
  })

  it('offers to open a shift on the sales screen; cancelling stays there without one', async () => {
    await waitFor('[data-dialog="shift-open"]')
    assert.equal(await text('.shift-open__name'), owner.name)
    await shots('shift-open')
    // Escape is its way out, as the cancel button is.
    await driver.actions().sendKeys(Key.ESCAPE).perform()
    await waitGone('[data-dialog="shift-open"]')
    assert.equal(await hash(), '#/pos')
    assert.equal(await present('.sw-compact--closed'), true)
    assert.equal(await call('get_current_shift', { userId: owner.id }), null)
  })

  it('turns the indicator green once a shift is opened from the widget', async () => {
    await click('.sw-compact')
    await waitFor('[data-dialog="shift-open"]')
    await click('[data-action="open-shift"]')
    await waitFor('.sw-compact--open', 'the open indicator')
    await waitGone('[data-dialog="shift-open"]')
    assert.equal(
      await driver.executeScript(`return getComputedStyle(document.querySelector('.sw-compact--open i')).color`),
      'rgb(34, 197, 94)',
    )
    const current = await call('get_current_shift', { userId: owner.id })
    assert.equal(current.status, 'open')
    await screenshot(driver, SUITE, 'rail-open-ru')
    await click('[data-nav="/inventory"]')
    await waitFor('.sw-full .sw-btn--close', 'the full widget with an open shift')
    assert.match(await text('.sw-full__clock'), /^\d{2}:\d{2}$/)
    await shots('sidebar-open')
    // A shift still open from an earlier day (36 h back, so whatever the hour) names its day, with the year
    // only when that is another; the time is the system's local one, as `date` gives it.
    const db = join(folder.root, 'data', 'kz.varno.pos', 'varno.db')
    const setOpenedAt = async (text) => {
      execFileSync('sqlite3', ['-batch', '-cmd', '.timeout 10000', db, `UPDATE shifts SET opened_at = '${text}' WHERE id = '${current.id}'`])
      await driver.executeScript(`${APP}.$pinia._s.get('shift').setShift(arguments[0])`, await call('get_current_shift', { userId: owner.id }))
    }
    const earlier = Math.floor(Date.now() / 1000) - 36 * 3600
    const local = (format, seconds = null) =>
      execFileSync('date', [...(seconds === null ? [] : ['-d', `@${seconds}`]), `+${format}`], { encoding: 'utf8' }).trim()
    await setOpenedAt(new Date(earlier * 1000).toISOString().replace(/\.\d{3}Z$/, 'Z'))
    const expected = local(local('%Y', earlier) === local('%Y') ? '%d.%m %H:%M' : '%d.%m.%Y %H:%M', earlier)
    await poll(async () => (await text('.sw-full__clock')) === expected, 5000, `the opening day ${expected}`)
    await shots('sidebar-open-earlier')
    await setOpenedAt(current.openedAt)
    await poll(async () => /^\d{2}:\d{2}$/.test(await text('.sw-full__clock')), 5000, 'the opening time of today')
  })

  it('closing from the widget asks first, then shows the totals until they are closed', async () => {
    await click('.sw-full .sw-btn--close')
    await waitFor('[data-dialog="shift-close"][data-view="confirm"]')
    await shots('shift-close-confirm')
    await click('[data-action="close-shift"]')
    await waitFor('[data-dialog="shift-close"][data-view="result"]', 'the totals')
    assert.equal(await present('[data-dialog="shift-close"] [data-action="dismiss"]'), false)
    assert.match(await text('[data-total="duration"]'), /^0 ч \d+ мин$/)
    assert.equal(await text('[data-total="sales"]'), '0')
    // Titled as the closed shift it now is, the zeros written as money.
    assert.equal(await text('[data-dialog="shift-close"] h2'), 'Смена закрыта')
    assert.equal(plain(await text('[data-total="grand"]')), '0,00 ₸')
    await shots('shift-close-result')
    await click('[data-action="done"]')
    await waitGone('[data-dialog="shift-close"]')
    // A plain close leaves the user where they were.
    assert.equal(await hash(), '#/inventory')
    await waitFor('.sw-full .sw-btn--open', 'the full widget with no shift')
    assert.equal(await call('get_current_shift', { userId: owner.id }), null)
    await shots('sidebar-closed')
  })

  it('shows a cashier allowed only the inventory screen two rail items, and keeps them off the settings', async () => {
    cashier = await call('create_user', { callerId: owner.id, name: 'Айгуль Сапарова', role: 'cashier', pin: CASHIER_PIN })
    await call('update_cashier_permissions', {
      callerId: owner.id,
      permissions: { screen_inventory: true, screen_reports: false },
    })
    // No shift open: the logout goes straight to the login screen.
    await click('.sidebar [data-action="logout"]')
    await waitHash('#/auth')
    await loginAs(cashier, CASHIER_PIN)
    await waitFor('[data-dialog="shift-open"]')
    assert.equal(await present('[data-dialog="demo"]'), false, 'a cashier is never offered the demo data')
    await click('[data-dialog="shift-open"] [data-action="cancel"]')
    await waitGone('[data-dialog="shift-open"]')
    assert.deepEqual(await visibleNav(), ['/pos', '/inventory'])
    await driver.executeScript(`location.hash = '#/settings'`)
    await sleep(300)
    await waitHash('#/pos')
    await click('.nav-rail [data-action="logout"]')
    await waitHash('#/auth')
  })

  it('meets a close of the window with the guard while a shift is open; cancel keeps the window', async () => {
    await loginAs(owner, OWNER_PIN)
    await waitFor('[data-dialog="shift-open"]')
    assert.equal(await present('[data-dialog="demo"]'), false, 'the demo offer is made once per page')
    await click('[data-action="open-shift"]')
    await waitFor('.sw-compact--open', 'the open indicator')
    shiftId = (await call('get_current_shift', { userId: owner.id })).id
    await sleep(REGISTRATION_MS)
    await askWindow(driver, 'window.close')
    await waitFor('[data-dialog="shift-guard"]', 'the guard')
    assert.equal(await layer('[data-dialog="shift-guard"]'), '2000')
    await shots('guard')
    await click('[data-action="guard-cancel"]')
    await waitGone('[data-dialog="shift-guard"]')
    await sleep(500)
    assert.equal(await waitForEnd(driver, 500), false, 'the window stays')
    assert.equal(await present('.sw-compact--open'), true)
  })

  it('keeps what is typed behind the guard out of the sales screen, and Escape cancels it', async () => {
    assert.equal(await hash(), '#/pos')
    await driver.executeScript(`document.querySelector('[data-pos-search]').focus()`)
    const idle = await text('[data-pos="scanner"]')
    await askWindow(driver, 'window.close')
    await waitFor('[data-dialog="shift-guard"]', 'the guard')
    const focus = () =>
      driver.executeScript(`const a = document.activeElement;
        return a?.closest('[data-dialog="shift-guard"]') ? 'guard' : a?.matches('[data-pos-search]') ? 'search' : a?.tagName`)
    assert.equal(await focus(), 'guard')
    // A person (or a scanner) typing at the counter now: nothing reaches the search field or the scanner.
    await driver.actions().sendKeys('молоко 4870000000017').perform()
    await sleep(400)
    assert.equal(await driver.executeScript(`return document.querySelector('[data-pos-search]').value`), '')
    assert.equal(await text('[data-pos="scanner"]'), idle)
    assert.equal(await driver.executeScript(`return ${APP}.$pinia._s.get('cart').items.length`), 0)
    assert.equal(await focus(), 'guard')
    await driver.actions().sendKeys(Key.ESCAPE).perform()
    await waitGone('[data-dialog="shift-guard"]')
    assert.equal(await focus(), 'search', 'the focus goes back where it was')
    assert.equal(await present('.sw-compact--open'), true)
    assert.equal(await waitForEnd(driver, 500), false, 'the window stays')
  })

  it('exits without closing the shift, which the next start still finds open', async () => {
    await askWindow(driver, 'window.close')
    await waitFor('[data-dialog="shift-guard"]', 'the guard')
    await clickAsLast('[data-action="guard-exit-anyway"]')
    assert.equal(await waitForEnd(driver, 10000), true, 'the program ends')
    await program.stop()

    await start()
    const info = await call('get_login_info', {})
    assert.deepEqual(info.openShiftUserIds, [owner.id])
    await loginAs(owner, OWNER_PIN)
    await waitFor('.sw-compact--open', 'the open indicator without opening anything')
    const current = await call('get_current_shift', { userId: owner.id })
    assert.equal(current.id, shiftId)
    assert.equal(current.status, 'open')
    assert.equal(await present('[data-dialog="shift-open"]'), false)
  })

  it("closes the shift and exits: the totals stay, written as money, until they are closed", async () => {
    // One sale of 2 × 1250.50 in cash, so the totals are more than zeros.
    const unit = (await call('get_units', {})).find((u) => u.name === 'шт')
    const cash = (await call('get_payment_methods', {})).find((m) => m.is_cash)
    const product = await call('create_product', {
      name: 'Чай чёрный',
      barcode: null,
      unitId: unit.id,
      categoryId: null,
      price: '1250.50',
      minStock: '0',
      ageRestricted: false,
      isActive: true,
    })
    await call('receive_goods', {
      supplierId: null,
      notes: null,
      lines: [{ productId: product.id, quantity: '5', costPerUnit: '900' }],
    })
    await call('create_sale', {
      shiftId,
      lines: [{ productId: product.id, quantity: '2', pricePerUnit: '1250.50' }],
      payments: [{ paymentMethodId: cash.id, amount: '2501.00', amountTendered: '2501.00' }],
      allowNegativeStock: false,
    })

    await sleep(REGISTRATION_MS)
    await askWindow(driver, 'window.close')
    await waitFor('[data-dialog="shift-guard"]', 'the guard')
    await click('[data-action="guard-close-exit"]')
    await waitFor('[data-dialog="shift-close"][data-view="confirm"]')
    await click('[data-action="close-shift"]')
    await waitFor('[data-dialog="shift-close"][data-view="result"]', 'the totals')
    // Written as money is everywhere: grouped, the language's separator, two decimals and the sign.
    const totals = async () => Promise.all(['cash', 'noncash', 'grand', 'sales'].map(async (k) => plain(await text(`[data-total="${k}"]`))))
    assert.deepEqual(await totals(), ['2 501,00 ₸', '0,00 ₸', '2 501,00 ₸', '1'])
    for (const [locale, expected, title] of [
      ['kk', ['2 501,00 ₸', '0,00 ₸', '2 501,00 ₸', '1'], 'Ауысым жабылды'],
      ['en', ['2,501.00 ₸', '0.00 ₸', '2,501.00 ₸', '1'], 'Shift closed'],
    ]) {
      await driver.executeScript(`${APP}.$i18n.locale = arguments[0]`, locale)
      await poll(async () => JSON.stringify(await totals()) === JSON.stringify(expected), 3000, `the totals in ${locale}`)
      assert.equal(await text('[data-dialog="shift-close"] h2'), title)
      await screenshot(driver, SUITE, `shift-close-result-sale-${locale}`)
    }
    await driver.executeScript(`${APP}.$i18n.locale = 'ru'`)
    await sleep(200)
    await screenshot(driver, SUITE, 'shift-close-result-sale-ru')
    assert.equal(await waitForEnd(driver, 1500), false, 'the totals wait for the person')
    await clickAsLast('[data-action="done"]')
    assert.equal(await waitForEnd(driver, 10000), true, 'the program ends')
  })
})
