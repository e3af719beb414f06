// Scans while the sales screen is busy with a sale, as the X server sends a keyboard-wedge scanner's keys
// (15 ms apart by their places, then Enter) and a person's, each into the focus the program left: a scan made while the sale is being stored (the database held by another
// process, so the store takes as long as the test wants) is kept and, once the receipt shows, closes it and
// starts the next cart; a store that fails keeps the cart, which the scanned product joins and where an
// unknown code is named; a sale stored whose reading back is refused (the session ended meanwhile) keeps
// the cart started since, a held scan and a later one, when its receipt, fetched again, is closed; a scan
// over a receipt reprinted from the shift's history, or on the history tab, brings back the cart left
// behind and goes into it; a scan into the amount field F9 focused never completes the sale, a full code
// or a short one, while an amount and Enter typed by hand do, and the short code over the receipt starts
// the next cart. Every sale is checked as stored. Screenshots of the next cart after a stored sale, of the
// kept cart after a failed one and after an unread one, of the cart after a reprint and of payment after a
// scan into its amount, at 1280x800 and 1100x700.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { catalogText, holdDatabase, invokeOk, poll } from './harness.mjs'
import {
  PIN, SEARCH, UNKNOWN, activeIs, atBothSizes as shotsAt, cartLines, click, freshCart as emptyCart, newestSale as newestOf,
  openScanShop, pill, pressKeys, scanKeys, shown, typeByHand, valueOf,
} from './scan_shop.mjs'

const SUITE = 'pos_scan_checkout'
// The sale is being stored: payment's cancel button waits for it.
const storing = (driver) => driver.executeScript(`return document.querySelector('[data-action="cancel-payment"]')?.disabled === true`)

describe('scans while a sale is paid, stored or its receipt reprinted', () => {
  let folder
  let program
  let driver
  let owner
  let cash
  let shift
  let db
  let made

  const notFound = (code) => catalogText('ru', 'pos.scanner.not_found', { barcode: code })
  const scanned = (product, qty) => catalogText('ru', 'pos.scanner.scanned', { name: product.name, qty })
  const sales = () => invokeOk(driver, 'list_shift_sales', { shiftId: shift.id })
  const newestSale = (stored) => newestOf(driver, stored)
  const atBothSizes = (name) => shotsAt(driver, SUITE, name)
  const freshCart = () => emptyCart(driver)
  const scan = (code) => scanKeys(driver, code)
  const press = (...keys) => pressKeys(driver, keys)

  // A cart of one milk, paid in full in cash, ready to be completed.
  async function paidCart() {
    await freshCart()
    await scan(made.milk.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the line')
    await click(driver, '[data-action="pay"]')
    await click(driver, `[data-method="${cash.id}"] .method__head`)
    await click(driver, '[data-action="fill-total"]')
  }

  before(async () => {
    ;({ folder, program, driver, owner, cash, shift, made } = await openScanShop({
      milk: ['Молоко 2,5%', '4870002000028', '450'],
      kefir: ['Кефир 1%', '4870004000027', '520'],
      // A shop's own short code, shorter than any retail barcode.
      bread: ['Хлеб ржаной', '20512', '230'],
    }))
    db = join(folder.root, 'data', 'kz.varno.pos', 'varno.db')
    await driver.manage().window().setRect({ width: 1280, height: 800 })
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

  it('keeps a scan made while the sale is stored, and once the receipt shows it starts the next cart', async () => {
    await paidCart()
    const before = (await sales()).length
    const release = await holdDatabase(db, 'BEGIN IMMEDIATE')
    // The cash row closed again, its amount kept, so that the keypad leaves the catalog in view, and the
    // search field clicked: F10 from there, and the scan into it, where its keys would otherwise have typed
    // the code for the cart being sold.
    await click(driver, `[data-method="${cash.id}"] .method__head`)
    await click(driver, SEARCH)
    assert.equal(await activeIs(driver, SEARCH), true, 'the search field clicked')
    try {
      await press('F10')
      await poll(() => storing(driver), 5000, 'the sale being stored')
      assert.equal(await activeIs(driver, SEARCH), true, 'the search field keeps the focus')
      await scan(made.kefir.barcode)
      assert.equal(await valueOf(driver, SEARCH), '')
      assert.deepEqual(await cartLines(driver), [[made.milk.name, '1']])
      assert.equal(await storing(driver), true, 'the scan came while the sale was stored')
    } finally {
      await release()
    }
    await poll(async () => (await cartLines(driver))[0]?.[0] === made.kefir.name, 10000, 'the next cart')
    assert.equal(await shown(driver, '[data-dialog="receipt"]'), null)
    assert.deepEqual(await cartLines(driver), [[made.kefir.name, '1']])
    assert.equal(await shown(driver, '[data-pos="success"]'), catalogText('ru', 'pos.sale_created'))
    assert.equal(await pill(driver), scanned(made.kefir, '1'))
    assert.equal(await shown(driver, '[data-pos="payment"]'), null)
    const stored = await sales()
    assert.equal(stored.length, before + 1)
    const detail = await newestSale(stored)
    assert.deepEqual(detail.lines.map((l) => [l.productName, l.quantity]), [[made.milk.name, '1']])
    await atBothSizes('after-stored-sale-ru')
  })

  it('keeps the cart of a sale whose store fails: a scan made meanwhile joins it, an unknown code is named', async () => {
    await paidCart()
    const before = (await sales()).length
    const release = await holdDatabase(db, 'BEGIN IMMEDIATE')
    try {
      await press('F10')
      await poll(() => storing(driver), 5000, 'the sale being stored')
      await scan(made.kefir.barcode)
      await scan(UNKNOWN)
      assert.deepEqual(await cartLines(driver), [[made.milk.name, '1']])
      // The engine gives up after its busy time-out.
      await poll(async () => !(await storing(driver)), 15000, 'the store given up')
    } finally {
      await release()
    }
    await poll(async () => (await cartLines(driver)).length === 2, 5000, 'the scan joining the kept cart')
    assert.deepEqual(await cartLines(driver), [[made.milk.name, '1'], [made.kefir.name, '1']])
    assert.equal(await pill(driver), notFound(UNKNOWN))
    assert.notEqual(await shown(driver, '[data-pos="error"]'), null, 'the failure is said')
    assert.equal(await shown(driver, '[data-dialog="receipt"]'), null)
    assert.equal((await sales()).length, before)
    await atBothSizes('after-failed-sale-ru')
    // The kept cart sells as it stands.
    await click(driver, '[data-action="fill-total"]')
    await click(driver, '[data-action="complete"]')
    await poll(() => shown(driver, '[data-receipt="total"]'), 10000, 'the receipt')
    const stored = await sales()
    assert.equal(stored.length, before + 1)
    const detail = await newestSale(stored)
    assert.deepEqual(detail.lines.map((l) => [l.productName, l.quantity]), [[made.milk.name, '1'], [made.kefir.name, '1']])
    assert.equal(detail.sale.total, '970')
    await click(driver, '[data-action="receipt-close"]')
  })

  it('keeps the next cart when the receipt of a sale read back only on a second try is closed', async () => {
    await paidCart()
    const before = (await sales()).length
    const release = await holdDatabase(db, 'BEGIN IMMEDIATE')
    try {
      await press('F10')
      await poll(() => storing(driver), 5000, 'the sale being stored')
      // The session ends while the sale waits for the database, past its own check: the sale is stored and
      // reading it back is refused.
      await new Promise((r) => setTimeout(r, 500))
      await invokeOk(driver, 'logout', {})
      await scan(made.kefir.barcode)
    } finally {
      await release()
    }
    await poll(() => shown(driver, '[data-action="reload-sale"]'), 10000, 'the offer to fetch the stored sale again')
    await poll(async () => (await cartLines(driver))[0]?.[0] === made.kefir.name, 5000, 'the held scan in the next cart')
    await invokeOk(driver, 'authenticate', { userId: owner.id, pin: PIN })
    assert.equal((await sales()).length, before + 1)
    await scan(made.bread.barcode)
    await poll(async () => (await cartLines(driver)).length === 2, 5000, 'a scan since')
    await click(driver, '[data-action="reload-sale"]')
    await poll(() => shown(driver, '[data-receipt="total"]'), 10000, 'the receipt fetched again')
    await click(driver, '[data-action="receipt-close"]')
    await poll(async () => (await shown(driver, '[data-dialog="receipt"]')) === null, 5000, 'the receipt closed')
    assert.deepEqual(await cartLines(driver), [[made.kefir.name, '1'], [made.bread.name, '1']])
    const detail = await newestSale(await sales())
    assert.deepEqual(detail.lines.map((l) => [l.productName, l.quantity]), [[made.milk.name, '1']])
    await atBothSizes('after-unread-sale-ru')
  })

  it('closes a receipt reprinted from the history on a scan, and the product goes into the cart left behind', async () => {
    await freshCart()
    await scan(made.milk.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the cart left behind')
    const before = (await sales()).length
    await click(driver, '[data-tab="history"]')
    await poll(() => shown(driver, '[data-sale]'), 5000, 'the shift sales')
    await click(driver, '[data-sale]')
    await poll(() => shown(driver, '[data-action="reprint"]'), 5000, 'the sale detail')
    await click(driver, '[data-action="reprint"]')
    await poll(() => shown(driver, '[data-receipt="total"]'), 5000, 'the reprinted receipt')
    await scan(made.kefir.barcode)
    await poll(async () => (await shown(driver, '[data-dialog="receipt"]')) === null, 5000, 'the reprint closed by the scan')
    await poll(() => driver.executeScript(`return !!document.querySelector('[data-pos-search]')`), 5000, 'the products tab')
    assert.deepEqual(await cartLines(driver), [[made.milk.name, '1'], [made.kefir.name, '1']])
    assert.equal(await pill(driver), scanned(made.kefir, '1'))
    assert.equal((await sales()).length, before)
    await atBothSizes('after-reprint-ru')
    // The next scan goes into the same cart.
    await scan(made.kefir.barcode)
    await poll(async () => (await cartLines(driver))[1]?.[1] === '2', 5000, 'the next scan')
    // On the history tab with nothing open: a row (Tab from the tab's button) keeps the Enter a hand
    // presses, and a scan (a short code here) brings the cart back with the product in it.
    await click(driver, '[data-tab="history"]')
    await poll(() => shown(driver, '[data-sale]'), 5000, 'the shift sales')
    await press('Tab')
    assert.equal(await activeIs(driver, '[data-sale]'), true, 'a row focused by Tab')
    await press('Return')
    await poll(() => shown(driver, '[data-action="reprint"]'), 5000, 'the sale detail opened by Enter')
    await press('Escape')
    await poll(async () => (await shown(driver, '[data-action="reprint"]')) === null, 5000, 'the detail closed')
    await scan(made.bread.barcode)
    await poll(() => driver.executeScript(`return !!document.querySelector('[data-pos-search]')`), 5000, 'the products tab')
    await poll(async () => (await cartLines(driver)).length === 3, 5000, 'the scan from the history tab')
    assert.deepEqual(await cartLines(driver), [[made.milk.name, '1'], [made.kefir.name, '2'], [made.bread.name, '1']])
    assert.equal((await sales()).length, before)
  })

  it('never completes the sale on a scan into the amount field F9 focused, a full code or a short one', async () => {
    const amount = `[data-method="${cash.id}"] [data-payment="amount"]`
    const focused = () => driver.executeScript(`return document.activeElement === document.querySelector(arguments[0])`, amount)
    await freshCart()
    await scan(made.milk.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the line')
    const before = (await sales()).length
    await press('F9')
    await poll(focused, 5000, 'the cash amount focused by F9')
    await typeByHand(driver, '2000')
    for (const [product, lines] of [
      [made.kefir, [[made.milk.name, '1'], [made.kefir.name, '1']]],
      [made.bread, [[made.milk.name, '1'], [made.kefir.name, '1'], [made.bread.name, '1']]],
    ]) {
      await scan(product.barcode)
      await poll(async () => (await cartLines(driver)).length === lines.length, 5000, `${product.name} added`)
      assert.deepEqual(await cartLines(driver), lines)
      assert.equal(await pill(driver), scanned(product, '1'))
      assert.equal(await valueOf(driver, amount), '2000')
      assert.equal(await shown(driver, '[data-dialog="receipt"]'), null)
      assert.equal((await sales()).length, before)
    }
    assert.equal(await focused(), true, 'the amount keeps the focus')
    assert.equal(await shown(driver, '[data-payment="change"]'), '800,00 ₸')
    await atBothSizes('amount-scan-after-f9-ru')
    // An Enter typed by the cashier completes, with the amount as typed.
    await press('Return')
    await poll(() => shown(driver, '[data-receipt="total"]'), 10000, 'the receipt')
    const stored = await sales()
    assert.equal(stored.length, before + 1)
    const detail = await newestSale(stored)
    assert.deepEqual(detail.lines.map((l) => [l.productName, l.quantity]), [[made.milk.name, '1'], [made.kefir.name, '1'], [made.bread.name, '1']])
    assert.deepEqual(detail.payments.map((p) => [p.amount, p.amountTendered]), [['1200', '2000']])
    // The short code read over the receipt too: it closes it and starts the next cart.
    await scan(made.bread.barcode)
    await poll(async () => (await shown(driver, '[data-dialog="receipt"]')) === null, 5000, 'the receipt closed by the short code')
    assert.deepEqual(await cartLines(driver), [[made.bread.name, '1']])
    assert.equal((await sales()).length, before + 1)
  })
})
