// The reports screen in the real window on a samplefill database: the revenue tab's cards, rings and bars
// against figures the test computes itself from the database file (rows read with the sqlite3 shell,
// summed here in BigInt cents over their UTC dates), the stock tab's cap and cards, the history's
// filters, the owner's cancellation, and what a cashier with the reports permission sees. Screenshots of
// each tab in ru, kk and en go to the artifacts folder.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { Key } from 'selenium-webdriver'
import { binary, catalogText, makeDataFolder, pageCall, poll, screenshot, setPeriod, startProgram } from './harness.mjs'

const SUITE = 'reports'
const APP = `document.getElementById('app').__vue_app__.config.globalProperties`
const samplefill = process.env.VARNO_SAMPLEFILL || join(dirname(binary), '../samplefill/samplefill')
const OWNER_PIN = '1234'
const CASHIER_PIN = '2468'
const PRODUCTS = 700

// ---- dates, relative to the day the suite runs: the shop's local calendar days, as the reports count
// them, in the system's zone by its tzdata (`date` here, SQLite's 'localtime' for the stored times) ----

const DAY_MS = 86400000
const localToday = () => execFileSync('date', ['+%F'], { encoding: 'utf8' }).trim()
const addDays = (date, days) => new Date(Date.parse(`${date}T00:00:00Z`) + days * DAY_MS).toISOString().slice(0, 10)
const daysBetween = (from, to) => Math.round((Date.parse(`${to}T00:00:00Z`) - Date.parse(`${from}T00:00:00Z`)) / DAY_MS)
const localDay = (offset) => addDays(localToday(), offset)

// ---- exact money ----

function cents(text) {
  const match = /^(-?)(\d+)(?:\.(\d*))?$/.exec(String(text).trim())
  if (!match) throw new Error(`not an amount: ${text}`)
  const [, sign, whole, fraction = ''] = match
  if (fraction.length > 2 && /[1-9]/.test(fraction.slice(2))) throw new Error(`more than cents: ${text}`)
  const value = BigInt(whole) * 100n + BigInt((fraction + '00').slice(0, 2))
  return sign ? -value : value
}

// A money text of the screen in Russian ("1 234,50 ₸") in cents.
function shownCents(text) {
  return cents(text.replace(/[\s\u00a0\u202f]/g, '').replace('₸', '').replace(',', '.'))
}

// Half away from zero, as the screen rounds.
function roundedQuotient(numerator, denominator) {
  const negative = numerator < 0n !== denominator < 0n
  const n = numerator < 0n ? -numerator : numerator
  const d = denominator < 0n ? -denominator : denominator
  const q = (2n * n + d) / (2n * d)
  return negative ? -q : q
}

// A quantity (at most three decimals) in thousandths.
function milli(text) {
  const match = /^(-?)(\d+)(?:\.(\d{0,3}))?$/.exec(String(text).trim())
  if (!match) throw new Error(`not a quantity: ${text}`)
  const value = BigInt(match[2]) * 1000n + BigInt(((match[3] ?? '') + '000').slice(0, 3))
  return match[1] ? -value : value
}

const plain = (text) => text.replace(/[\u00a0\u202f]/g, ' ').trim()

// A quantity as the screen writes it in Russian ("1 234,5") in thousandths.
const shownMilli = (text) => milli(text.replace(/[\s\u00a0\u202f]/g, '').replace(',', '.'))

// ---- the database, read with the sqlite3 shell ----

function rows(db, query) {
  const out = execFileSync('sqlite3', ['-readonly', '-json', db, query], { maxBuffer: 256 * 1024 * 1024 }).toString()
  return out.trim() === '' ? [] : JSON.parse(out)
}

function readLedger(db) {
  const counted = `COALESCE(s.status, 'completed') = 'completed'`
  return {
    sales: rows(
      db,
      `SELECT s.id, s.total, s.created_at AS at, date(s.created_at, 'localtime') AS day, u.id AS cashier, u.name AS cashierName, ${counted} AS counted
       FROM sales s JOIN shifts sh ON sh.id = s.shift_id JOIN users u ON u.id = sh.user_id`,
    ),
    returns: rows(
      db,
      `SELECT r.total, r.created_at AS at, date(r.created_at, 'localtime') AS day, u.id AS cashier, u.name AS cashierName
       FROM returns r JOIN sales s ON s.id = r.sale_id JOIN shifts sh ON sh.id = r.shift_id
       JOIN users u ON u.id = sh.user_id WHERE ${counted}`,
    ),
    payments: rows(
      db,
      `SELECT sp.sale_id AS sale, sp.amount, pm.id AS method, pm.name, date(s.created_at, 'localtime') AS day, ${counted} AS counted
       FROM sale_payments sp JOIN sales s ON s.id = sp.sale_id JOIN payment_methods pm ON pm.id = sp.payment_method_id`,
    ),
    refunds: rows(
      db,
      `SELECT rp.amount, pm.name, date(r.created_at, 'localtime') AS day
       FROM return_payments rp JOIN returns r ON r.id = rp.return_id JOIN sales s ON s.id = r.sale_id
       JOIN payment_methods pm ON pm.id = rp.payment_method_id WHERE ${counted}`,
    ),
    returnedSales: new Set(rows(db, 'SELECT sale_id FROM returns').map((r) => r.sale_id)),
  }
}

const inPeriod = (day, from, to) => day >= from && day <= to

function addTo(map, key, amount) {
  map.set(key, (map.get(key) ?? 0n) + amount)
}

// The revenue report of a period as the tab should show it.
function expectedRevenue(ledger, from, to) {
  const net = (a, b) => {
    let gross = 0n
    let back = 0n
    let sales = 0
    let returned = 0
    for (const s of ledger.sales) {
      if (s.counted && inPeriod(s.day, a, b)) {
        gross += cents(s.total)
        sales += 1
      }
    }
    for (const r of ledger.returns) {
      if (inPeriod(r.day, a, b)) {
        back += cents(r.total)
        returned += 1
      }
    }
    return { gross, back, sales, returned, net: gross - back }
  }
  const current = net(from, to)
  const previousTo = addDays(from, -1)
  const previous = net(addDays(previousTo, -daysBetween(from, to)), previousTo)

  const methods = new Map()
  for (const p of ledger.payments) if (p.counted && inPeriod(p.day, from, to)) addTo(methods, p.name, cents(p.amount))
  for (const p of ledger.refunds) if (inPeriod(p.day, from, to)) addTo(methods, p.name, -cents(p.amount))

  const cashiers = new Map()
  const days = new Map()
  const months = new Map()
  for (const s of ledger.sales) {
    if (!s.counted || !inPeriod(s.day, from, to)) continue
    addTo(cashiers, s.cashierName, cents(s.total))
    addTo(days, s.day, cents(s.total))
    addTo(months, s.day.slice(0, 7), cents(s.total))
  }
  for (const r of ledger.returns) {
    if (!inPeriod(r.day, from, to)) continue
    addTo(cashiers, r.cashierName, -cents(r.total))
    addTo(days, r.day, -cents(r.total))
    addTo(months, r.day.slice(0, 7), -cents(r.total))
  }
  const sorted = (map) => [...map.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
  return { current, previous, methods, cashiers, days: sorted(days), months: sorted(months) }
}

// ---- the page ----

async function call(driver, name, args = {}) {
  const answer = await pageCall(driver, 'invoke', name, args)
  assert.equal(answer.ok, true, `${name}: ${JSON.stringify(answer.error)}`)
  return answer.value
}

const text = (driver, selector) =>
  driver.executeScript(`const e = document.querySelector(arguments[0]); return e ? e.textContent.trim() : null`, selector)

// A count as the cards show it, grouped as money is ("1 019").
const countOf = (shown) => Number(shown.replace(/\s/g, ''))

async function click(driver, selector) {
  const element = await poll(() => driver.findElements({ css: selector }).then((found) => found[0]), 10000, selector)
  await element.click()
}

// No load of the screen is running and the active tab shows its content.
async function settled(driver, what) {
  await poll(
    () =>
      driver.executeScript(
        `const body = document.querySelector('.reports-view__body');
         return !!body && !document.querySelector('[data-action="load"]').disabled
           && ![...body.querySelectorAll('.report-panel__empty')].some((e) => e.textContent.includes(arguments[0]))`,
        'Загрузка',
      ),
    30000,
    what,
  )
  // The rings and bars draw on the next frame.
  await driver.executeAsyncScript(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()))`)
}

async function setLocale(driver, locale) {
  await driver.executeScript(`${APP}.$i18n.locale = arguments[0]`, locale)
  await driver.executeAsyncScript(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()))`)
}

// The rows of a chart's hidden table: [key, value] per drawn figure.
const chartRows = (driver, name, key) =>
  driver.executeScript(
    `return [...document.querySelectorAll('[data-chart="' + arguments[0] + '"] tbody tr')].map((r) => [r.dataset[arguments[1]], r.dataset.value])`,
    name,
    key,
  )

// Every row of the active tab's table, top to bottom, as [id, what `read` takes from the row]. The table
// draws only the rows in view and some on each side, so the page is scrolled through it a view at a time,
// and back to the top. The table follows the page in its listener of the page's scroll event, which the
// engine sends with its next drawn frame, and a frame of this screen takes a second or more on a loaded
// machine: so each step sends the event itself and reads the rows once the page's update has drawn them,
// all in one task (the engine's own events come later, from where the page then is, and change nothing).
async function everyRow(driver, attribute, read = '() => null') {
  const answer = await driver.executeAsyncScript(
    `const [attribute, done] = arguments;
     const read = ${read};
     const page = document.querySelector('.reports-view__body');
     // Answers whether the page moved. The table's listener queues its redraw as a microtask; one queued
     // after it runs once the rows are drawn.
     const scrollTo = async (top) => {
       const from = page.scrollTop;
       page.scrollTop = top;
       page.dispatchEvent(new Event('scroll'));
       await new Promise((drawn) => queueMicrotask(drawn));
       return page.scrollTop !== from;
     };
     (async () => {
       const seen = new Map();
       await scrollTo(0);
       for (;;) {
         for (const row of page.querySelectorAll('tbody tr[data-' + attribute + ']')) {
           const id = row.getAttribute('data-' + attribute);
           if (!seen.has(id)) seen.set(id, read(row));
         }
         if (!(await scrollTo(page.scrollTop + page.clientHeight))) break;
       }
       await scrollTo(0);
       done({ rows: [...seen.entries()] });
     })().catch((e) => done({ error: String(e) }));`,
    attribute,
  )
  assert.equal(answer.error, undefined)
  return answer.rows
}

const rowIds = async (driver, attribute) => (await everyRow(driver, attribute)).map(([id]) => id)

// The rows the table has drawn at this moment.
const drawnRows = (driver, attribute) =>
  driver.executeScript(`return document.querySelectorAll('.reports-view__body tbody tr[data-' + arguments[0] + ']').length`, attribute)

async function screenshots(driver, name) {
  for (const locale of ['ru', 'kk', 'en']) {
    // The screenshot itself waits for the screen drawn in the new language.
    await driver.executeScript(`${APP}.$i18n.locale = arguments[0]`, locale)
    await screenshot(driver, SUITE, `${name}-${locale}`)
  }
  await setLocale(driver, 'ru')
}

describe('reports screen', () => {
  let folder
  let program
  let driver
  let db
  let owner
  // A month of seeded sales that ends yesterday; its comparison month has sales too.
  const monthTo = localDay(-1)
  const monthFrom = localDay(-30)

  before(async () => {
    folder = makeDataFolder()
    const dataDir = join(folder.root, 'data', 'kz.varno.pos')
    mkdirSync(dataDir, { recursive: true })
    db = join(dataDir, 'varno.db')
    execFileSync(
      samplefill,
      ['--db', db, '--sales', '2500', '--products', String(PRODUCTS), '--cashiers', '3', '--from', localDay(-70),
        '--to', monthTo, '--return-percent', '6', '--cancel-percent', '4', '--seed', '11'],
      { stdio: 'ignore' },
    )
    program = await startProgram(folder)
    driver = program.driver
    await driver.manage().setTimeouts({ script: 30000 })
    await poll(() => driver.executeScript(`return location.hash === '#/auth'`), 20000, 'the login route')
    owner = (await call(driver, 'get_users')).find((u) => u.role === 'owner')
    await call(driver, 'setup_initial_pin', { userId: owner.id, newPin: OWNER_PIN })
    await driver.executeAsyncScript(
      `const [id, pin, done] = arguments; ${APP}.$pinia._s.get('auth').login(id, pin).then(() => done(), (e) => done(String(e)))`,
      owner.id,
      OWNER_PIN,
    )
    await driver.executeScript(`${APP}.$router.push('/reports')`)
    await poll(() => driver.executeScript(`return !!document.querySelector('[data-view="ReportsView"]')`), 20000, 'the reports screen')
    await settled(driver, 'the first load')
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

  it('shows a month of revenue as the database holds it: cards, comparison, rings and bars by day and month', async () => {
    await setPeriod(driver, monthFrom, monthTo)
    await click(driver, '[data-action="load"]')
    await settled(driver, 'the month')
    const expected = expectedRevenue(readLedger(db), monthFrom, monthTo)
    assert.ok(expected.current.returned > 0, 'the month has returns')

    assert.equal(shownCents(await text(driver, '[data-card="net"] .report-card__value')), expected.current.net)
    assert.equal(
      shownCents(await text(driver, '[data-card="average"] .report-card__value')),
      roundedQuotient(expected.current.net, BigInt(expected.current.sales)),
    )
    assert.equal(countOf(await text(driver, '[data-card="receipts"] .report-card__value')), expected.current.sales)
    assert.equal(countOf(await text(driver, '[data-card="returns"] .report-card__value')), expected.current.returned)
    assert.equal(shownCents(await text(driver, '[data-card="returns-total"] .report-card__value')), expected.current.back)

    const [diff, percent] = (await text(driver, '[data-card="comparison"]')).split(' · ')
    const diffCents = expected.current.net - expected.previous.net
    assert.equal(shownCents(diff), diffCents)
    const ratio = (Number(diffCents) / Number(expected.previous.net)) * 100
    const percentIn = (locale) => plain(`${new Intl.NumberFormat(locale, { maximumFractionDigits: 1 }).format(ratio)}%`)
    assert.equal(plain(percent), percentIn('ru'))
    // The comparison says which period it compares with, in the language's date order, and writes its
    // percentage with the language's separator.
    const previousTo = addDays(monthFrom, -1)
    const previousFrom = addDays(previousTo, -daysBetween(monthFrom, monthTo))
    const inOrder = (iso, locale) => {
      const [y, m, d] = iso.split('-')
      return locale === 'en' ? `${m}/${d}/${y}` : `${d}.${m}.${y}`
    }
    for (const locale of ['ru', 'kk', 'en']) {
      await setLocale(driver, locale)
      const period = `${inOrder(previousFrom, locale)} – ${inOrder(previousTo, locale)}`
      assert.equal(await text(driver, '[data-card="compared-with"]'), catalogText(locale, 'reports.compared_with', { period }))
      assert.equal(plain((await text(driver, '[data-card="comparison"]')).split(' · ')[1]), percentIn(locale), locale)
    }
    await setLocale(driver, 'ru')
    // Green only for a rise.
    const trend = diffCents > 0n ? 'rise' : diffCents < 0n ? 'fall' : 'flat'
    const comparisonClass = await driver.executeScript(`return document.querySelector('[data-card="comparison"]').className`)
    assert.ok(comparisonClass.includes(`report-card__sub--${trend}`), comparisonClass)

    const methods = await chartRows(driver, 'methods', 'label')
    assert.deepEqual(
      new Map(methods.map(([name, value]) => [name, cents(value)])),
      expected.methods,
      'the payment method ring',
    )
    const cashiers = await chartRows(driver, 'cashiers', 'label')
    assert.deepEqual(new Map(cashiers.map(([name, value]) => [name, cents(value)])), expected.cashiers, 'the cashier ring')
    const days = await chartRows(driver, 'revenue', 'period')
    assert.deepEqual(days.map(([day, value]) => [day, cents(value)]), expected.days, 'the bars by day')
    await screenshots(driver, 'revenue-day')

    // The month sold more products than the list holds: the list says it shows the best sellers.
    const sold = rows(db, `SELECT COUNT(DISTINCT sl.product_id) AS n FROM sale_lines sl JOIN sales s ON s.id = sl.sale_id
      WHERE date(s.created_at, 'localtime') BETWEEN '${monthFrom}' AND '${monthTo}'`)[0].n
    assert.ok(sold > 500, `${sold} products sold in the month`)
    for (const locale of ['ru', 'kk', 'en']) {
      await setLocale(driver, locale)
      assert.equal(plain(await text(driver, '[data-products-capped]')), plain(catalogText(locale, 'reports.products.capped', { count: 500 })))
    }
    await setLocale(driver, 'ru')

    await click(driver, '[data-grouping="month"]')
    await settled(driver, 'the chart by month')
    const months = await chartRows(driver, 'revenue', 'period')
    assert.deepEqual(months.map(([month, value]) => [month, cents(value)]), expected.months, 'the bars by month')
    assert.ok(months.length >= 1 && months.length <= 2)
    await driver.executeScript(`document.querySelector('[data-panel="chart"]').scrollIntoView()`)
    await screenshots(driver, 'revenue-month')
    await driver.executeScript(`document.querySelector('[data-panel="products"]').scrollIntoView()`)
    await screenshots(driver, 'revenue-tables')
    await driver.manage().window().setRect({ width: 1100, height: 700 })
    await screenshots(driver, 'revenue-tables-1100')
    await driver.executeScript(`document.querySelector('.reports-view__body').scrollTop = 0`)
    await screenshots(driver, 'revenue-cards-1100')
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    await driver.executeScript(`document.querySelector('.reports-view__body').scrollTop = 0`)
    await click(driver, '[data-grouping="day"]')
    await settled(driver, 'the chart by day again')
  })

  it('shows and reads the period fields in the language’s date order: typing a date gives that date', async () => {
    const expected = expectedRevenue(readLedger(db), monthFrom, monthTo)
    const inOrder = (iso, locale) => {
      const [y, m, d] = iso.split('-')
      return locale === 'en' ? `${m}/${d}/${y}` : `${d}.${m}.${y}`
    }
    const fieldValue = (end) => driver.executeScript(`return document.querySelector('[data-period="' + arguments[0] + '"]').value`, end)
    for (const locale of ['ru', 'kk', 'en']) {
      await setLocale(driver, locale)
      // The day before and after the click: they differ only when the local midnight fell in between.
      const dayBefore = localToday()
      await click(driver, '[data-preset="today"]')
      await settled(driver, `today in ${locale}`)
      const shown = await fieldValue('to')
      const dayAfter = localToday()
      assert.ok([dayBefore, dayAfter].map((day) => inOrder(day, locale)).includes(shown), `${locale}: a preset's date in the language's order (${shown})`)
      for (const [end, iso] of [['from', monthFrom], ['to', monthTo]]) {
        const field = await driver.findElement({ css: `[data-period="${end}"]` })
        // Typed over the whole text, as a person who selects the field's date and types another.
        await driver.executeScript('arguments[0].focus(); arguments[0].select()', field)
        await field.sendKeys(inOrder(iso, locale), Key.TAB)
        assert.equal(await fieldValue(end), inOrder(iso, locale))
      }
      await click(driver, '[data-action="load"]')
      await settled(driver, `the typed month in ${locale}`)
      assert.equal(await text(driver, '[data-banner]'), null, `${locale}: the typed period is accepted`)
      await screenshot(driver, SUITE, `period-fields-${locale}`)
      // The figure read in Russian, whose money format the helpers read.
      await setLocale(driver, 'ru')
      assert.equal(shownCents(await text(driver, '[data-card="net"] .report-card__value')), expected.current.net, `${locale}: the typed month's revenue`)
    }
  })

  it('narrows the revenue to one chosen cashier', async () => {
    const cashier = (await call(driver, 'get_users')).find((u) => u.role === 'cashier')
    await driver.findElement({ css: `[data-filter="revenue-cashier"] option[value="${cashier.id}"]` }).click()
    await settled(driver, 'one cashier')
    const ledger = readLedger(db)
    const mine = { ...ledger, sales: ledger.sales.filter((s) => s.cashier === cashier.id), returns: ledger.returns.filter((r) => r.cashier === cashier.id) }
    const expected = expectedRevenue(mine, monthFrom, monthTo)
    assert.equal(shownCents(await text(driver, '[data-card="net"] .report-card__value')), expected.current.net)
    assert.match(await text(driver, '[data-single-cashier]'), new RegExp(`Выбран кассир: ${cashier.name}`))
    await driver.findElement({ css: '[data-filter="revenue-cashier"] option[value=""]' }).click()
    await settled(driver, 'all cashiers again')
  })

  it('shows 500 stock rows while its cards count every product', async () => {
    // Two products without any stock and one below its minimum, so every card has something to count.
    const units = await call(driver, 'get_units')
    for (const name of ['Пустой товар 1', 'Пустой товар 2']) {
      await call(driver, 'create_product', {
        name, barcode: null, unitId: units[0].id, categoryId: null, price: '10', minStock: '0', ageRestricted: false, isActive: true,
      })
    }
    const low = (await call(driver, 'get_products')).find((p) => p.barcode)
    await call(driver, 'update_product', {
      id: low.id, name: low.name, barcode: low.barcode, unitId: low.unit_id, categoryId: low.category_id, price: low.price,
      minStock: '1000000', ageRestricted: low.age_restricted, isActive: true,
    })

    await click(driver, '[data-tab="stock"]')
    await settled(driver, 'the stock report')

    // Stock on hand per product from its journal, exactly; its value at the product's average cost.
    const products = rows(db, 'SELECT id, avg_cost, min_stock FROM products WHERE is_active = 1')
    const onHand = new Map(products.map((p) => [p.id, 0n]))
    for (const m of rows(db, 'SELECT product_id, quantity FROM stock_movements')) {
      if (onHand.has(m.product_id)) onHand.set(m.product_id, onHand.get(m.product_id) + milli(m.quantity))
    }
    let value = 0n
    let lowCount = 0
    let outCount = 0
    for (const p of products) {
      const quantity = onHand.get(p.id)
      // Each product's value rounded to cents, then summed.
      if (quantity > 0n) value += roundedQuotient(quantity * cents(p.avg_cost), 1000n)
      if (quantity <= 0n) outCount += 1
      else if (quantity <= milli(p.min_stock)) lowCount += 1
    }
    assert.equal(products.length, PRODUCTS + 2)
    assert.equal(shownCents(await text(driver, '[data-card="value-in-stock"] .report-card__value')), value)
    assert.equal(countOf(await text(driver, '[data-card="low"] .report-card__value')), lowCount)
    assert.equal(countOf(await text(driver, '[data-card="out"] .report-card__value')), outCount)
    assert.equal(outCount, 2)
    assert.equal(lowCount, 1)
    const stockRows = await rowIds(driver, 'product')
    assert.equal(stockRows.length, 500)
    assert.equal(new Set(stockRows).size, 500)
    // Only the rows in view (and a few on each side) are drawn.
    const drawn = await drawnRows(driver, 'product')
    assert.ok(drawn > 0 && drawn < 100, `${drawn} rows drawn`)
    await screenshots(driver, 'stock')

    await click(driver, '[data-stock-filter="out_of_stock"]')
    const statuses = await driver.executeScript(
      `return [...document.querySelectorAll('[data-panel="stock"] tbody tr')].map((r) => r.dataset.status)`,
    )
    assert.deepEqual(statuses, ['out_of_stock', 'out_of_stock'])
    await screenshot(driver, SUITE, 'stock-out-ru')
    await click(driver, '[data-stock-filter="all"]')
    assert.equal((await rowIds(driver, 'product')).length, 500)
  })

  it('lists the history of the month, at most 500, and filters it by cashier, method and amount', async () => {
    await click(driver, '[data-tab="history"]')
    await settled(driver, 'the history')
    const ledger = readLedger(db)
    const completed = ledger.sales.filter((s) => s.counted && inPeriod(s.day, monthFrom, monthTo))
    assert.ok(completed.length > 500, 'the month holds more sales than the list shows')
    assert.equal((await rowIds(driver, 'sale')).length, 500)
    assert.equal(await text(driver, '[data-card="history-count"] .report-card__value'), '500+')

    // A returned sale shows its badge and cannot be cancelled.
    const returned = (
      await everyRow(
        driver,
        'sale',
        `(r) => (r.querySelector('[data-returned]') ? r.querySelector('[data-action="cancel"]').disabled : null)`,
      )
    ).filter(([, disabled]) => disabled !== null)
    assert.ok(returned.length > 0, 'a returned sale is among the rows')
    for (const [id, disabled] of returned) {
      assert.ok(ledger.returnedSales.has(id))
      assert.equal(disabled, true)
    }
    // A sale of a closed shift, which the back end would refuse to cancel, is not offered for it: the
    // button is disabled and its tooltip says why. Sales of open shifts keep the button.
    const sold = new Map(rows(db, `SELECT s.id AS id, sh.status AS status FROM sales s JOIN shifts sh ON sh.id = s.shift_id`).map((r) => [r.id, r]))
    const reason = catalogText('ru', 'reports.cancel_sale.shift_closed')
    const offer = catalogText('ru', 'reports.history_cancel')
    const expectedButton = (id) => {
      if (ledger.returnedSales.has(id)) return null
      return sold.get(id).status === 'closed' ? [true, reason] : [false, offer]
    }
    const cancelButtons = () =>
      everyRow(driver, 'sale', `(r) => { const b = r.querySelector('[data-action="cancel"]'); return [b.disabled, b.title] }`)
    const wrong = (buttons) => buttons.filter(([id, button]) => expectedButton(id) !== null && JSON.stringify(button) !== JSON.stringify(expectedButton(id)))
    let buttons = []
    try {
      await poll(async () => {
        buttons = await cancelButtons()
        return wrong(buttons).length === 0
      }, 10000, 'the cancel buttons')
    } catch {
      assert.deepEqual(wrong(buttons).slice(0, 3).map(([id, b]) => [id, b, expectedButton(id)]), [])
    }
    assert.ok(buttons.some(([id]) => expectedButton(id)?.[0] === true), 'sales of closed shifts are among the rows')
    await screenshots(driver, 'history')

    // A click on a row opens that sale's detail; its close button closes it.
    const first = (await rowIds(driver, 'sale'))[0]
    await click(driver, `tr[data-sale="${first}"] td`)
    await poll(() => text(driver, '.sale-dialog'), 10000, "the sale's detail")
    await poll(async () => !(await text(driver, '.sale-dialog')).includes('Загрузка'), 10000, 'the detail loaded')
    await screenshots(driver, 'history-detail')
    await click(driver, '.sale-dialog [data-action="detail-close-x"]')
    await poll(async () => (await text(driver, '.sale-dialog')) === null, 10000, 'the detail to close')
    // Escape closes it as well, as a person presses it with the focus wherever the click left it.
    await click(driver, `tr[data-sale="${first}"] td`)
    await poll(() => text(driver, '.sale-dialog'), 10000, "the sale's detail again")
    await driver.actions().sendKeys(Key.ESCAPE).perform()
    await poll(async () => (await text(driver, '.sale-dialog')) === null, 10000, 'the detail closed by Escape')

    const cashier = completed[0].cashier
    const method = ledger.payments.find((p) => p.sale === completed[0].id).method
    const paidWith = new Set(ledger.payments.filter((p) => p.method === method).map((p) => p.sale))
    // The lower bound typed with a comma, as a person in Russian writes it.
    const min = '2999,99'
    const expected = completed
      .filter((s) => s.cashier === cashier && paidWith.has(s.id) && cents(s.total) >= 299999n)
      .sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0))
    assert.ok(expected.length > 0 && expected.length < 500, `${expected.length} sales match`)

    await driver.findElement({ css: `[data-filter="history-cashier"] option[value="${cashier}"]` }).click()
    await driver.findElement({ css: `[data-filter="history-method"] option[value="${method}"]` }).click()
    await driver.findElement({ css: '[data-filter="history-min"]' }).sendKeys(min)
    await click(driver, '[data-action="history-search"]')
    await settled(driver, 'the filtered history')
    const shown = await rowIds(driver, 'sale')
    assert.deepEqual([...shown].sort(), expected.map((s) => s.id).sort())
    // Newest first.
    const times = new Map(completed.map((s) => [s.id, s.at]))
    assert.deepEqual(shown.map((id) => times.get(id)), expected.map((s) => s.at))
    assert.equal(await text(driver, '[data-card="history-count"] .report-card__value'), String(expected.length))
    await screenshot(driver, SUITE, 'history-filtered-ru')

    // In English the same bound is written with a comma between the thousands and a decimal point.
    await setLocale(driver, 'en')
    const minField = await driver.findElement({ css: '[data-filter="history-min"]' })
    await driver.executeScript('arguments[0].select()', minField)
    await minField.sendKeys('2,999.99')
    await click(driver, '[data-action="history-search"]')
    await settled(driver, 'the history filtered in English')
    assert.equal(await text(driver, '[data-banner]'), null, 'the English amount is read')
    assert.deepEqual(await rowIds(driver, 'sale'), expected.map((s) => s.id))
    await screenshot(driver, SUITE, 'history-filtered-en')
    await setLocale(driver, 'ru')
  })

  it("cancels the owner's sale from the history: the row, the net revenue and the stock follow at once, with no other load", async () => {
    // A product the stock tab lists with two or more in stock; the tab was loaded by an earlier test.
    await click(driver, '[data-tab="stock"]')
    await settled(driver, 'the stock tab')
    const listed = new Map(await everyRow(driver, 'product', `(r) => r.cells[3].textContent`))
    const product = (await call(driver, 'get_products')).find(
      (p) => p.barcode && p.is_active && listed.has(p.id) && shownMilli(listed.get(p.id)) >= 2000n,
    )
    assert.ok(product, 'a listed product with stock')
    const stockShown = async () => shownMilli(new Map(await everyRow(driver, 'product', `(r) => r.cells[3].textContent`)).get(product.id))
    const cash = (await call(driver, 'get_payment_methods')).find((m) => m.is_cash && m.is_active)
    const quantity = '2'
    const total = (cents(product.price) * 2n).toString()
    const amount = `${total.slice(0, -2) || '0'}.${total.slice(-2).padStart(2, '0')}`
    const sell = async (shiftId) =>
      (await call(driver, 'create_sale', {
        shiftId,
        lines: [{ productId: product.id, quantity, pricePerUnit: product.price }],
        payments: [{ paymentMethodId: cash.id, amount, amountTendered: amount }],
        allowNegativeStock: false,
      })).sale.id
    // A sale of the owner's earlier shift of today, closed before the owner opened the one that is open now.
    const earlier = await call(driver, 'open_shift', { userId: owner.id })
    const earlierSale = await sell(earlier.id)
    await call(driver, 'close_shift', { shiftId: earlier.id })
    const shift = await call(driver, 'open_shift', { userId: owner.id })
    await driver.executeScript(`${APP}.$pinia._s.get('shift').setShift(arguments[0])`, shift)
    const saleId = await sell(shift.id)
    // The stock tab loaded again shows the two sales of two.
    await click(driver, '[data-action="load"]')
    await settled(driver, 'the stock after the sales')
    const stockSold = await stockShown()
    assert.equal(stockSold, shownMilli(listed.get(product.id)) - 4000n)
    await click(driver, '[data-tab="history"]')
    await settled(driver, 'the history tab')

    // Today's history, unfiltered, holds the new sale; the revenue tab counts it.
    await driver.findElement({ css: '[data-filter="history-cashier"] option[value=""]' }).click()
    await driver.findElement({ css: '[data-filter="history-method"] option[value=""]' }).click()
    // clear() sends no input event; a key typed and erased tells the page the field is empty.
    const minField = await driver.findElement({ css: '[data-filter="history-min"]' })
    await minField.clear()
    await minField.sendKeys('x', Key.BACK_SPACE)
    await click(driver, '[data-preset="today"]')
    await settled(driver, "today's history")
    assert.ok((await rowIds(driver, 'sale')).includes(saleId))
    await click(driver, '[data-tab="revenue"]')
    await settled(driver, "today's revenue")
    const before = shownCents(await text(driver, '[data-card="net"] .report-card__value'))
    // The shifts table writes the open shift's status in words of the language, the closed one its time.
    await driver.executeScript(`document.querySelector('[data-panel="shifts"]').scrollIntoView()`)
    for (const locale of ['ru', 'kk', 'en']) {
      await setLocale(driver, locale)
      const span = await text(driver, `tr[data-shift="${shift.id}"] td:nth-child(3)`)
      assert.ok(span.endsWith(` / ${catalogText(locale, 'auth.shift_active')}`), `${locale}: ${span}`)
      assert.match(await text(driver, `tr[data-shift="${earlier.id}"] td:nth-child(3)`), / \/ \d\d\.\d\d\.\d\d, \d\d:\d\d$/)
      await screenshot(driver, SUITE, `shifts-open-${locale}`)
    }
    await setLocale(driver, 'ru')
    await driver.executeScript(`document.querySelector('.reports-view__body').scrollTo(0, 0)`)

    await click(driver, '[data-tab="history"]')
    await settled(driver, 'the history again')
    // The sale of the shift still open is offered for cancellation; the one of the same cashier's closed
    // shift is not, and says why.
    const cancelButton = (id) =>
      driver.executeScript(`const b = document.querySelector('tr[data-sale="' + arguments[0] + '"] [data-action="cancel"]'); return b && [b.disabled, b.title]`, id)
    await poll(async () => JSON.stringify(await cancelButton(saleId)) === JSON.stringify([false, catalogText('ru', 'reports.history_cancel')]), 5000, 'the cancel button offered')
    assert.deepEqual(await cancelButton(earlierSale), [true, catalogText('ru', 'reports.cancel_sale.shift_closed')])
    await driver.executeScript(`document.querySelector('tr[data-sale="' + arguments[0] + '"]').scrollIntoView({ block: 'center' })`, earlierSale)
    await screenshot(driver, SUITE, 'history-closed-shift-ru')
    await click(driver, `tr[data-sale="${saleId}"] [data-action="cancel"]`)
    await poll(() => text(driver, '[data-dialog="cancel-sale"]'), 5000, 'the confirmation')
    // The question names the sale: its number, its local time as the row shows it, its total; its two
    // buttons read differently in every language.
    const shownTime = await driver.executeScript(`return document.querySelector('tr[data-sale="' + arguments[0] + '"]').cells[0].textContent.trim()`, saleId)
    const number = `#${saleId.slice(-6).toUpperCase()}`
    for (const locale of ['ru', 'kk', 'en']) {
      await setLocale(driver, locale)
      const shownTotal = await driver.executeScript(`return document.querySelector('tr[data-sale="' + arguments[0] + '"]').cells[2].textContent.trim()`, saleId)
      assert.equal(
        plain(await text(driver, '[data-cancel="sale"]')),
        plain(catalogText(locale, 'reports.cancel_sale.sale', { number, time: shownTime, total: shownTotal })),
      )
      const [dismiss, confirm] = await driver.executeScript(
        `return ['dismiss', 'confirm'].map((a) => document.querySelector('[data-dialog="cancel-sale"] [data-action="' + a + '"]').textContent.trim())`,
      )
      assert.notEqual(dismiss, confirm, locale)
      assert.equal(confirm, catalogText(locale, 'reports.cancel_sale.confirm'))
      for (const size of [[1280, 800], [1100, 700]]) {
        await driver.manage().window().setRect({ width: size[0], height: size[1] })
        await screenshot(driver, SUITE, `cancel-dialog-${locale}-${size[0]}`)
      }
    }
    assert.equal(catalogText('kk', 'reports.cancel_sale.confirm'), 'Сатуды болдырмау')
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    await setLocale(driver, 'ru')
    // Escape dismisses the question and cancels nothing; asked again, it is confirmed.
    await driver.actions().sendKeys(Key.ESCAPE).perform()
    await poll(async () => !(await text(driver, '[data-dialog="cancel-sale"]')), 5000, 'the confirmation dismissed by Escape')
    assert.notEqual(rows(db, `SELECT status FROM sales WHERE id = '${saleId}'`)[0].status, 'cancelled')
    await click(driver, `tr[data-sale="${saleId}"] [data-action="cancel"]`)
    await poll(() => text(driver, '[data-dialog="cancel-sale"]'), 5000, 'the confirmation again')
    await click(driver, '[data-dialog="cancel-sale"] [data-action="confirm"]')
    await poll(
      async () => !(await rowIds(driver, 'sale')).includes(saleId) && !(await text(driver, '[data-dialog="cancel-sale"]')),
      15000,
      'the sale to leave the history',
    )
    assert.equal(rows(db, `SELECT status FROM sales WHERE id = '${saleId}'`)[0].status, 'cancelled')
    // The cancellation's own reloads have ended.
    await settled(driver, 'the reloads after the cancellation')

    // The revenue tab starts a load of its own when it opens, but the net it draws at once, before any
    // answer can come (an answer arrives in a later task), is the one the cancellation reloaded.
    const netAtOnce = await driver.executeAsyncScript(
      `const done = arguments[0];
       document.querySelector('[data-tab="revenue"]').click();
       (async () => {
         for (let i = 0; i < 10; i += 1) await new Promise((drawn) => queueMicrotask(drawn));
         return document.querySelector('[data-card="net"] .report-card__value')?.textContent.trim() ?? null;
       })().then(done, (e) => done(String(e)));`,
    )
    assert.equal(shownCents(netAtOnce), before - cents(amount))
    await settled(driver, 'the revenue after the cancellation')
    assert.equal(shownCents(await text(driver, '[data-card="net"] .report-card__value')), before - cents(amount))
    // The stock tab, whose rows were loaded before, loads nothing when it opens and shows the stock back.
    await click(driver, '[data-tab="stock"]')
    assert.equal(await driver.executeScript(`return document.querySelector('[data-action="load"]').disabled`), false, 'no load')
    assert.equal(await stockShown(), stockSold + 2000n)

    // A sale whose shift was closed while its question stood open is refused by the back end, in the words
    // of the closed-shift message inside the question, and stays; the row then says the shift is closed.
    const lateSale = await sell(shift.id)
    await click(driver, '[data-tab="history"]')
    await click(driver, '[data-action="history-search"]')
    await settled(driver, 'the history with the late sale')
    await poll(async () => (await cancelButton(lateSale))?.[0] === false, 5000, 'the late sale offered')
    await click(driver, `tr[data-sale="${lateSale}"] [data-action="cancel"]`)
    await poll(() => text(driver, '[data-dialog="cancel-sale"]'), 5000, 'the confirmation of the late sale')
    await call(driver, 'close_shift', { shiftId: shift.id })
    await click(driver, '[data-dialog="cancel-sale"] [data-action="confirm"]')
    await poll(async () => (await text(driver, '[data-dialog="cancel-sale"] [data-cancel="error"]')) === catalogText('ru', 'errors.closed_shift'), 10000, 'the closed-shift refusal in the question')
    assert.equal(await text(driver, '[data-banner]'), null, 'nothing behind the question')
    // The question can no longer be confirmed once the history says the shift is closed.
    await poll(() => driver.executeScript(`return document.querySelector('[data-dialog="cancel-sale"] [data-action="confirm"]').disabled`), 10000, 'the confirm button held')
    for (const locale of ['ru', 'kk', 'en']) {
      await setLocale(driver, locale)
      for (const size of [[1280, 800], [1100, 700]]) {
        await driver.manage().window().setRect({ width: size[0], height: size[1] })
        await screenshot(driver, SUITE, `cancel-refused-closed-shift-${locale}-${size[0]}`)
      }
    }
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    await setLocale(driver, 'ru')
    await driver.actions().sendKeys(Key.ESCAPE).perform()
    await poll(async () => !(await text(driver, '[data-dialog="cancel-sale"]')), 5000, 'the refused question dismissed')
    assert.equal(rows(db, `SELECT status FROM sales WHERE id = '${lateSale}'`)[0].status, 'completed')
    assert.deepEqual(await cancelButton(lateSale), [true, catalogText('ru', 'reports.cancel_sale.shift_closed')])
    await driver.executeScript(`${APP}.$pinia._s.get('shift').setShift(null)`)
  })

  it('shows a cashier with the reports permission everything but the cancellation', async () => {
    const cashier = await call(driver, 'create_user', { callerId: owner.id, name: 'Айгуль', role: 'cashier', pin: CASHIER_PIN })
    await call(driver, 'update_cashier_permissions', {
      callerId: owner.id,
      permissions: { screen_inventory: false, screen_reports: true },
    })
    // Logged out the page goes to the login route; the cashier's login then opens a new visit of the screen.
    await driver.executeAsyncScript(
      `const done = arguments[0]; ${APP}.$pinia._s.get('auth').logout().then(() => done(), (e) => done(String(e)))`,
    )
    await driver.executeScript(`${APP}.$router.push('/auth')`)
    await poll(() => driver.executeScript(`return location.hash === '#/auth'`), 10000, 'the login route')
    await driver.executeAsyncScript(
      `const [id, pin, done] = arguments; ${APP}.$pinia._s.get('auth').login(id, pin).then(() => done(), (e) => done(String(e)))`,
      cashier.id,
      CASHIER_PIN,
    )
    await driver.executeScript(`${APP}.$router.push('/reports')`)
    await poll(() => driver.executeScript(`return location.hash === '#/reports' && !!document.querySelector('[data-view="ReportsView"]')`), 10000, 'the reports screen')
    await settled(driver, "the cashier's revenue")
    await setPeriod(driver, monthFrom, monthTo)
    await click(driver, '[data-action="load"]')
    await settled(driver, "the cashier's month")
    assert.ok((await chartRows(driver, 'revenue', 'period')).length > 0)

    await click(driver, '[data-tab="stock"]')
    await settled(driver, "the cashier's stock")
    assert.equal((await rowIds(driver, 'product')).length, 500)

    await click(driver, '[data-tab="history"]')
    await settled(driver, "the cashier's history")
    assert.equal((await rowIds(driver, 'sale')).length, 500)
    const buttons = await everyRow(driver, 'sale', `(r) => [...r.querySelectorAll('[data-action]')].map((b) => b.dataset.action)`)
    assert.ok(
      buttons.length === 500 && buttons.every(([, actions]) => actions.length === 1 && actions[0] === 'open'),
      'only the detail button on each row',
    )
    await screenshot(driver, SUITE, 'history-cashier-ru')
  })
})
