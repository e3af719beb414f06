// Local time in the real window is the system's: with TZ=Asia/Almaty (UTC+5 in the system's tzdata since
// March 2024, UTC+6 in the web engine's bundled zone data) the login clock, a receipt and the report
// tables show what the system's own `date` says, not the engine's hour ahead. Node's ICU may be as stale
// as the engine's, so the expected times come from `date` itself. A report day is the system's calendar
// day: sales just after the local midnight are "Today"'s, one just before it is not. Screenshots of the login
// screen, the receipt and the reports' "Today" in ru, kk and en.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { join } from 'node:path'
import { Key } from 'selenium-webdriver'
import { APP, catalogText, invokeOk, poll, screenshot, startShop, storeLogin } from './harness.mjs'

const SUITE = 'localtime'
const ZONE = 'Asia/Almaty'
const PIN = '1234'

// The system's local time of a Unix second (or of now) in `date`'s format, for TZ=Asia/Almaty.
const systemTime = (format, seconds = null) =>
  execFileSync('date', [...(seconds === null ? [] : ['-d', `@${seconds}`]), `+${format}`], {
    env: { ...process.env, TZ: ZONE },
    encoding: 'utf8',
  }).trim()

// A day of the system's calendar by `date` ("today", "yesterday"), for TZ=Asia/Almaty.
const systemDay = (day, format) =>
  execFileSync('date', ['-d', day, `+${format}`], { env: { ...process.env, TZ: ZONE }, encoding: 'utf8' }).trim()

// Unix seconds of today's local midnight by `date`, for TZ=Asia/Almaty.
const localMidnight = () =>
  Number(execFileSync('date', ['-d', 'today 00:00', '+%s'], { env: { ...process.env, TZ: ZONE }, encoding: 'utf8' }).trim())
// A check of "Today" must not straddle a local midnight: when the next one is less than a minute away,
// wait until it has passed.
const clearOfMidnight = async () => {
  const next = Number(execFileSync('date', ['-d', 'tomorrow 00:00', '+%s'], { env: { ...process.env, TZ: ZONE }, encoding: 'utf8' }).trim())
  const left = next - Number(systemTime('%s'))
  if (left < 60) await new Promise((r) => setTimeout(r, (left + 1) * 1000))
}
// The count and the sum of the sales of a local day in the file, by SQLite's 'localtime' over the system's
// tzdata: what that day's report cards show, whichever day the suite's first sales fell on.
const daySales = (db, day) =>
  execFileSync('sqlite3', ['-batch', '-separator', ' ', db,
    `SELECT COUNT(*), COALESCE(SUM(total), 0) FROM sales WHERE date(created_at, 'localtime') = '${day}'`],
  { env: { ...process.env, TZ: ZONE }, encoding: 'utf8' }).trim().split(' ').map(Number)
const utcText = (seconds) => new Date(seconds * 1000).toISOString().replace(/\.\d{3}Z$/, 'Z')

const text = (driver, css) =>
  driver.executeScript(
    `const e = document.querySelector(arguments[0]); return e ? e.textContent.replace(/[\\s\\u00a0\\u202f]+/g, ' ').trim() : null`,
    css,
  )
const setLocale = (driver, code) =>
  driver.executeScript(`localStorage.setItem('varno_locale', arguments[0]); ${APP}.$i18n.locale = arguments[0]`, code)
const click = async (driver, css) => (await driver.findElement({ css })).click()
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

// What `read` answers, with the system's minute it must show. The clocks refresh on the wall clock's :00 and
// :30, so a new minute shows within a second of its start: the read waits out the two seconds at either side
// of a minute's start, and is made again when the minute changed while it ran.
async function withSystemMinute(read) {
  for (;;) {
    const intoMinute = Date.now() % 60_000
    if (intoMinute < 2000 || intoMinute > 58_000) {
      await sleep(intoMinute < 2000 ? 2000 - intoMinute : 62_000 - intoMinute)
      continue
    }
    const before = systemTime('%H:%M')
    const shown = await read()
    if (systemTime('%H:%M') === before) return [shown, before]
  }
}

describe('local time follows the system zone', () => {
  // The run's data folder, program and driver, the shop's owner, its cash method and one product.
  let folder, program, driver, owner, cash, product
  const savedZone = process.env.TZ

  before(async () => {
    process.env.TZ = ZONE
    let unit
    ;({ folder, program, driver, owner, cash, unit } = await startShop(PIN))
    product = await invokeOk(driver, 'create_product', {
      name: 'Кофе зерновой', barcode: null, unitId: unit.id, categoryId: null, price: '3700', minStock: '0', ageRestricted: false, isActive: true,
    })
    await invokeOk(driver, 'receive_goods', { supplierId: null, notes: null, lines: [{ productId: product.id, quantity: '10', costPerUnit: '10' }] })
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
    if (savedZone === undefined) delete process.env.TZ
    else process.env.TZ = savedZone
  })

  it('answers the system tzdata’s zone to a page that is not logged in', async () => {
    const zone = await invokeOk(driver, 'get_time_zone')
    assert.deepEqual(zone.changes.at(-1), { at: 1709229600, offset: 18000 })
    // The trap itself, for the record: what the engine's own data says of the same instant.
    const engine = await driver.executeScript(`return -new Date(Date.UTC(2026, 0, 1)).getTimezoneOffset()`)
    console.log(`web engine's own offset for ${ZONE}: ${engine} min; system's: ${zone.changes.at(-1).offset / 60} min`)
  })

  it('shows the login clock in the system’s local time, in every language', async () => {
    for (const locale of ['ru', 'kk', 'en']) {
      await setLocale(driver, locale)
      await poll(() => text(driver, '[data-role="clock"]'), 10000, 'the login clock')
      const [clock, now] = await withSystemMinute(() => text(driver, '[data-role="clock"]'))
      assert.equal(clock.split(' · ').at(-1), now, `${locale}: clock ${clock}`)
      await screenshot(driver, SUITE, `login-clock-${locale}`)
    }
    await setLocale(driver, 'ru')
  })

  it('shows a sale’s receipt time as the system’s local time', async () => {
    await invokeOk(driver, 'open_shift', { userId: owner.id })
    await storeLogin(driver, owner.id, PIN)
    await driver.executeScript(`${APP}.$router.push('/pos')`)
    await poll(() => driver.executeScript(`return !!document.querySelector('[data-product]')`), 20000, 'the sales screen')
    await driver.executeScript(
      `const cart = ${APP}.$pinia._s.get('cart'); cart.clearCart();
       cart.addItem({ productId: arguments[0].id, name: arguments[0].name, quantity: '1', pricePerUnit: arguments[0].price })`,
      product,
    )
    await click(driver, '[data-action="pay"]')
    await click(driver, `[data-method="${cash.id}"] .method__head`)
    const amount = await driver.findElement({ css: `[data-method="${cash.id}"] [data-payment="amount"]` })
    await driver.executeScript(`arguments[0].value = ''; arguments[0].dispatchEvent(new Event('input'))`, amount)
    await amount.sendKeys('3700')
    await click(driver, '[data-action="complete"]')
    const shownDate = await poll(() => text(driver, '[data-receipt="date"]'), 10000, 'the receipt')
    const shift = await invokeOk(driver, 'get_current_shift', { userId: owner.id })
    const [sale] = await invokeOk(driver, 'list_shift_sales', { shiftId: shift.id })
    const seconds = Math.floor(Date.parse(sale.createdAt) / 1000)
    assert.equal(shownDate.split(': ').at(-1), systemTime('%d.%m.%Y, %H:%M', seconds))
    // The sales screen's clock shows the minute of the wall clock, whenever in a minute the sale fell.
    const [posClock, now] = await withSystemMinute(() => text(driver, '.shift-info__clock'))
    assert.equal(posClock, now, 'sales clock')
    for (const locale of ['ru', 'kk', 'en']) {
      await setLocale(driver, locale)
      await screenshot(driver, SUITE, `receipt-${locale}`)
    }
    await setLocale(driver, 'ru')
    await click(driver, '[data-action="receipt-close"]')
  })

  it('counts the sales just after local midnight in the reports’ “Today”', async () => {
    const shift = await invokeOk(driver, 'get_current_shift', { userId: owner.id })
    const sell = async (quantity) =>
      (await invokeOk(driver, 'create_sale', {
        shiftId: shift.id,
        lines: [{ productId: product.id, quantity, pricePerUnit: '3700' }],
        payments: [{ paymentMethodId: cash.id, amount: String(3700 * Number(quantity)), amountTendered: String(3700 * Number(quantity)) }],
        allowNegativeStock: false,
      })).sale.id
    // Two sales made now, moved to a minute after the local midnight (UTC's previous day until 05:00) and a
    // minute before it; with the receipt's sale, today holds 3 700 + 7 400.
    await clearOfMidnight()
    const midnight = localMidnight()
    const night = await sell('2')
    const evening = await sell('4')
    const db = join(folder.root, 'data', 'kz.varno.pos', 'varno.db')
    execFileSync('sqlite3', ['-batch', '-cmd', '.timeout 10000', db,
      `UPDATE sales SET created_at = '${utcText(midnight + 60)}' WHERE id = '${night}';
       UPDATE sales SET created_at = '${utcText(midnight - 60)}' WHERE id = '${evening}';`])
    const today = systemTime('%Y-%m-%d')
    // Today holds the night's sale and the receipt's, unless the suite began before the local midnight.
    const [todayCount, todayTotal] = daySales(db, today)
    await driver.executeScript(`${APP}.$router.push('/reports')`)
    await poll(() => driver.executeScript(`return !!document.querySelector('[data-view="ReportsView"]')`), 20000, 'the reports screen')
    const settled = (what) =>
      poll(
        () => driver.executeScript(`const b = document.querySelector('[data-action="load"]'); return !!b && !b.disabled && !!document.querySelector('[data-card="net"]')`),
        30000,
        what,
      )
    for (const locale of ['ru', 'kk', 'en']) {
      await setLocale(driver, locale)
      await click(driver, '[data-preset="today"]')
      await settled(`today in ${locale}`)
      const to = await driver.executeScript(`return document.querySelector('[data-period="to"]').value`)
      const [y, m, d] = today.split('-')
      assert.equal(to, locale === 'en' ? `${m}/${d}/${y}` : `${d}.${m}.${y}`, `${locale}: "Today" is the system's date`)
      assert.equal(await text(driver, '[data-banner]'), null, `${locale}: no refusal`)
      assert.equal(await text(driver, '[data-card="receipts"] .report-card__value'), String(todayCount), `${locale}: the night's sale and the receipt's`)
      const net = await text(driver, '[data-card="net"] .report-card__value')
      assert.equal(net.replace(/\D/g, ''), String(todayTotal * 100), `${locale}: net ${net}`)
      const bars = await driver.executeScript(
        `return [...document.querySelectorAll('[data-chart="revenue"] tbody tr')].map((r) => [r.dataset.period, r.dataset.value])`,
      )
      assert.deepEqual(bars.map(([period]) => period), [today], `${locale}: one bar, today's`)
      await screenshot(driver, SUITE, `reports-today-${locale}`)
      // The bar under its label, the day's "dd.mm".
      await driver.executeScript(`document.querySelector('[data-panel="chart"]').scrollIntoView()`)
      await screenshot(driver, SUITE, `reports-today-chart-${locale}`)
      await driver.executeScript(`document.querySelector('.reports-view__body')?.scrollTo(0, 0)`)
    }
    await setLocale(driver, 'ru')
  })

  it('loads a typed period on Enter, and marks the figures shown as the earlier period’s until its answer', async () => {
    const settled = (what) =>
      poll(
        () => driver.executeScript(`const b = document.querySelector('[data-action="load"]'); return !!b && !b.disabled && !!document.querySelector('[data-card="net"]')`),
        30000,
        what,
      )
    const marks = () =>
      driver.executeScript(
        `return ['[data-card="net"]', '[data-panel="chart"]', '[data-panel="shifts"]'].map((css) => !!document.querySelector(css)?.closest('[data-stale]'))`,
      )
    const note = () => text(driver, '[data-shown-period]')
    const cards = async () => [
      await text(driver, '[data-card="receipts"] .report-card__value'),
      (await text(driver, '[data-card="net"] .report-card__value')).replace(/\D/g, ''),
    ]
    const typeInto = async (name, typed, ...keys) => {
      const field = await driver.findElement({ css: `[data-period="${name}"]` })
      // clear() sends no input event; the typed keys that follow do.
      await field.clear()
      await field.sendKeys(typed, ...keys)
    }
    await clearOfMidnight()
    const db = join(folder.root, 'data', 'kz.varno.pos', 'varno.db')
    const dayCards = (day) => {
      const [count, total] = daySales(db, systemDay(day, '%Y-%m-%d'))
      return [String(count), String(total * 100)]
    }
    const todays = dayCards('today')
    const yesterdays = dayCards('yesterday')
    await setLocale(driver, 'ru')
    await click(driver, '[data-preset="today"]')
    await settled('today')
    const today = systemDay('today', '%d.%m.%Y')
    const yesterday = systemDay('yesterday', '%d.%m.%Y')
    assert.deepEqual(await cards(), todays)
    assert.equal(await note(), null)
    assert.deepEqual(await marks(), [false, false, false])

    // Typed dates load nothing until Enter; meanwhile today's figures say whose they are.
    await typeInto('to', yesterday)
    await typeInto('from', yesterday)
    assert.deepEqual(await cards(), todays)
    assert.equal(await note(), catalogText('ru', 'reports.shown_period', { period: today }))
    assert.deepEqual(await marks(), [true, true, true])
    await screenshot(driver, SUITE, 'reports-typed-period-ru')
    await driver.findElement({ css: '[data-period="from"]' }).sendKeys(Key.ENTER)
    await poll(async () => (await note()) === null, 30000, "yesterday's answer")
    await settled("yesterday's figures")
    // The evening's sale a minute before the local midnight is yesterday's (with the receipt's, when the
    // suite began before the local midnight).
    assert.deepEqual(await cards(), yesterdays)
    assert.deepEqual(await marks(), [false, false, false])
    assert.equal(await text(driver, '[data-banner]'), null)

    // A load that fails leaves yesterday's figures marked as yesterday's under the new dates.
    await typeInto('from', '31.02.2026', Key.ENTER)
    await poll(() => text(driver, '[data-banner]'), 30000, 'the refusal')
    await settled('the refused load')
    assert.equal(await text(driver, '[data-banner] .reports-view__banner-text'), catalogText('ru', 'errors.report_filter'))
    assert.deepEqual(await cards(), yesterdays)
    assert.equal(await note(), catalogText('ru', 'reports.shown_period', { period: yesterday }))
    assert.deepEqual(await marks(), [true, true, true])
    const [y, m, d] = systemDay('yesterday', '%Y-%m-%d').split('-')
    for (const [width, height] of [[1280, 800], [1100, 700]]) {
      await driver.manage().window().setRect({ width, height })
      for (const locale of ['ru', 'kk', 'en']) {
        await setLocale(driver, locale)
        const period = locale === 'en' ? `${m}/${d}/${y}` : `${d}.${m}.${y}`
        assert.equal(await note(), catalogText(locale, 'reports.shown_period', { period }), locale)
        await screenshot(driver, SUITE, `reports-failed-period-${locale}-${width}x${height}`)
      }
    }
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    await setLocale(driver, 'ru')

    // The period typed again and loaded with Enter in "По": today's figures, unmarked.
    await typeInto('from', today)
    await typeInto('to', today, Key.ENTER)
    await poll(async () => (await note()) === null, 30000, "today's answer")
    await settled("today's figures again")
    assert.deepEqual(await cards(), todays)
  })
})
