// Taking payment, the receipt, parked carts, the shift history and a full return in the real window:
// what the screen shows as paid and change is what the back end stores, a non-cash amount over the total
// stores nothing, one Escape ends payment with the keypad open, the keyboard types on the keypad and both
// Complete buttons and F10 agree, a sale is taken from the keyboard alone (a scan, F9, the amount, Enter;
// the method rows by the arrows, Enter and Space, Tab kept in payment), F10 twice stores one sale, a parked cart restored into a full cart asks
// first and one whose price changed is refused, a weighed quantity typed into its cart line is sold as
// typed, and a return puts the stock back once. Screenshots of the payment panel, the keypad, the
// receipt, the parked carts, the history, the return dialog and the weighed sale in ru, kk and en.
import { after, before, describe, it } from 'node:test'
import { Key } from 'selenium-webdriver'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { startCups, startLoopbackPrinter } from './cups.mjs'
import { APP, catalogText, invokeOk, pageCall, poll, screenshot, startShop, storeLogin } from './harness.mjs'
import { pressKeys, scanKeys } from './scan_shop.mjs'

const SUITE = 'pos_checkout'
const PIN = '1234'
const QUEUE = 'POS58'
// A hand's gap between keys.
const HAND = 150

// Texts with Intl's no-break spaces made plain.
const shown = (driver, css) =>
  driver.executeScript(
    `const e = document.querySelector(arguments[0]); return e ? e.textContent.replace(/[\\s\\u00a0\\u202f]+/g, ' ').trim() : null`,
    css,
  )
const shownAll = (driver, css) =>
  driver.executeScript(
    `return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.replace(/[\\s\\u00a0\\u202f]+/g, ' ').trim())`,
    css,
  )
// Each matching row as the texts of its cells, joined by " | ".
const rows = (driver, css) =>
  driver.executeScript(
    `return [...document.querySelectorAll(arguments[0])].map((e) => [...e.children].map((c) => c.textContent.replace(/[\\s\\u00a0\\u202f]+/g, ' ').trim()).join(' | '))`,
    css,
  )
const cartLines = (driver) => driver.executeScript(`return ${APP}.$pinia._s.get('cart').items.map((l) => [l.name, l.quantity])`)
const click = async (driver, css) => (await driver.findElement({ css })).click()

describe('checkout, receipt, parked carts and returns', () => {
  let folder
  let program
  let driver
  let owner
  let shift
  let cash
  let card
  let cups
  let printer
  let noFonts
  const made = {}

  // Keys to whatever has the focus at a hand's pace: keys as quick as a scanner's would be a scan.
  function byHand(...keys) {
    const typing = driver.actions()
    for (const k of keys) typing.pause(HAND).sendKeys(k)
    return typing.perform()
  }

  async function fillCart(lines) {
    await driver.executeScript(
      `const cart = ${APP}.$pinia._s.get('cart'); cart.clearCart();
       for (const [p, q] of arguments[0]) cart.addItem({ productId: p.id, name: p.name, quantity: q, pricePerUnit: p.price })`,
      lines,
    )
  }

  // Puts `text` into the open row's field of `method` as a person's typing leaves it, in one input after
  // the field takes the focus. WebDriver types at a machine's speed, which the screen rightly takes for a
  // scanner's burst once it is as long as a barcode (an amount such as 16850.00).
  async function typeInto(method, text) {
    const css = `[data-method="${method.id}"] [data-payment="amount"]`
    await driver.executeScript(
      `const f = document.querySelector(arguments[0]); f.focus(); f.value = arguments[1]; f.dispatchEvent(new Event('input'))`,
      css,
      text,
    )
  }

  // Opens payment and types each amount into its method's field; the amounts kept from an earlier
  // payment are emptied first.
  async function pay(amounts) {
    await click(driver, '[data-action="pay"]')
    const given = new Map(amounts.map(([m, a]) => [m.id, a]))
    for (const method of [cash, card]) {
      await click(driver, `[data-method="${method.id}"] .method__head`)
      await typeInto(method, given.get(method.id) ?? '')
    }
  }

  async function salesOfShift() {
    return invokeOk(driver, 'list_shift_sales', { shiftId: shift.id })
  }

  before(async () => {
    // A private cupsd with a raw queue to a loopback listener; no receipt font, so receipts go as text.
    cups = await startCups()
    printer = await startLoopbackPrinter()
    cups.addRawQueue(QUEUE, printer.port)
    noFonts = mkdtempSync(join(tmpdir(), 'varno-nofonts-'))
    process.env.CUPS_SERVER = cups.socket
    process.env.VARNO_FONTS_DIR = noFonts
    let unit
    ;({ folder, program, driver, owner, cash, unit } = await startShop(PIN))
    card = await invokeOk(driver, 'create_payment_method', { name: 'Карта', isCash: false })
    const create = (name, price) =>
      invokeOk(driver, 'create_product', { name, barcode: null, unitId: unit.id, categoryId: null, price, minStock: '0', ageRestricted: false, isActive: true })
    made.coffee = await create('Кофе зерновой', '3700')
    made.tea = await create('Чай зелёный', '1000')
    made.cake = await create('Торт медовый', '250')
    made.scanned = await invokeOk(driver, 'create_product', {
      name: 'Молоко 1 л', barcode: '4870001000017', unitId: unit.id, categoryId: null, price: '1000', minStock: '0', ageRestricted: false, isActive: true,
    })
    await invokeOk(driver, 'receive_goods', {
      supplierId: null,
      notes: null,
      lines: [made.coffee, made.tea, made.cake, made.scanned].map((p) => ({ productId: p.id, quantity: '100', costPerUnit: '10' })),
    })
    // A shop whose receipt header carries Kazakh letters, for the receipts' screenshots.
    await invokeOk(driver, 'update_store_settings', {
      callerId: owner.id,
      settings: { storeName: 'Қымыз үйі', storeAddress: 'Алматы, Абай даңғылы 150', storeIin: '', storePhone: '' },
    })
    shift = await invokeOk(driver, 'open_shift', { userId: owner.id })
    await storeLogin(driver, owner.id, PIN)
    // What the settings screen's printer tab keeps.
    await driver.executeScript(`localStorage.setItem('printer_port', arguments[0]); localStorage.setItem('printer_paper_width', '58')`, QUEUE)
    await driver.executeScript(`${APP}.$router.push('/pos')`)
    await poll(() => driver.executeScript(`return !!document.querySelector('[data-product]')`), 20000, 'the sales screen')
  })

  after(async () => {
    await program?.stop()
    await printer?.stop()
    await cups?.stop()
    folder?.remove()
    if (noFonts) rmSync(noFonts, { recursive: true, force: true })
  })

  it('shows and stores 5,000 cash on a 3,700 total with change 1,300', async () => {
    await fillCart([[made.coffee, '1']])
    await pay([[cash, '5000']])
    assert.equal(await shown(driver, '[data-payment="change"]'), '1 300,00 ₸')
    await screenshot(driver, SUITE, 'payment-ru')
    await click(driver, '[data-action="complete"]')
    await poll(() => shown(driver, '[data-receipt="total"]'), 10000, 'the receipt')
    assert.deepEqual(await rows(driver, '[data-receipt="payment"]'), ['Наличные: | 5 000,00 ₸'])
    assert.deepEqual(await rows(driver, '[data-receipt="change"]'), [`${catalogText('ru', 'receipt.change')}: | 1 300,00 ₸`])
    await screenshot(driver, SUITE, 'receipt-ru')
    // The receipt printer gets the job through the spooler as ESC/POS: initialise first, then a cut.
    await click(driver, '[data-action="print-escpos"]')
    const delivered = await poll(() => printer.deliveries[0], 20000, 'the job at the printer')
    assert.equal(delivered.subarray(0, 2).toString('hex'), '1b40')
    assert.ok(delivered.includes(Buffer.from([0x1d, 0x56])), 'a paper cut')
    assert.match(delivered.toString('latin1'), /3[\s.,]?700/, 'the total on the paper')
    const [sale] = await salesOfShift()
    const detail = await invokeOk(driver, 'get_sale_detail', { saleId: sale.id })
    assert.deepEqual(detail.payments.map((p) => [p.amount, p.amountTendered]), [['3700', '5000']])
    await click(driver, '[data-action="receipt-close"]')
    assert.deepEqual(await cartLines(driver), [])
    assert.equal(await shown(driver, '[data-pos="success"]'), catalogText('ru', 'pos.sale_created'))
  })

  it('sends card before cash: card 400 and cash 1,000 on 1,000 store 400/400 and 600/1,000', async () => {
    await fillCart([[made.tea, '1']])
    await pay([[cash, '1000'], [card, '400']])
    await click(driver, '[data-action="complete"]')
    await poll(() => shown(driver, '[data-receipt="total"]'), 10000, 'the receipt')
    const [sale] = await salesOfShift()
    const detail = await invokeOk(driver, 'get_sale_detail', { saleId: sale.id })
    const stored = Object.fromEntries(detail.payments.map((p) => [p.paymentMethodId, [p.amount, p.amountTendered]]))
    assert.deepEqual(stored, { [card.id]: ['400', '400'], [cash.id]: ['600', '1000'] })
    await pressKeys(driver, ['Escape'])
    await poll(async () => (await shown(driver, '[data-dialog="receipt"]')) === null, 5000, 'the receipt closed by Escape')
  })

  it('refuses card 1,200 on a 1,000 total with the payment message and stores nothing', async () => {
    const before = (await salesOfShift()).length
    await fillCart([[made.tea, '1']])
    await pay([[card, '1200']])
    await click(driver, '[data-action="complete"]')
    await poll(async () => (await shown(driver, '[data-pos="error"]')) === catalogText('ru', 'errors.payment'), 5000, 'the payment message')
    assert.equal((await salesOfShift()).length, before)
    await pressKeys(driver, ['Escape', 'Escape', 'Escape'])
  })

  it('ends payment with one Escape while the keypad is open, from the amount field or from the keypad', async () => {
    const inPayment = () =>
      driver.executeScript(`return [!!document.querySelector('[data-action="complete"]'), !!document.querySelector('.keypad--visible')]`)
    await fillCart([[made.tea, '1']])
    // The keypad opened by the cash field taking the focus, which it keeps: a real Escape key there.
    await pay([[cash, '700']])
    await click(driver, `[data-method="${cash.id}"] .method__head`)
    const field = await driver.findElement({ css: `[data-method="${cash.id}"] [data-payment="amount"]` })
    await field.sendKeys('0', Key.BACK_SPACE)
    assert.deepEqual(await inPayment(), [true, true])
    assert.equal(await driver.executeScript(`return document.activeElement === document.querySelector(arguments[0])`, `[data-method="${cash.id}"] [data-payment="amount"]`), true)
    await field.sendKeys(Key.ESCAPE)
    await poll(async () => JSON.stringify(await inPayment()) === '[false,false]', 5000, 'payment ended by one Escape')
    assert.equal(await driver.executeScript(`return document.activeElement === document.querySelector('[data-pos-search]')`), true)
    // The keypad opened from the method's row, the key pressed on the keypad itself.
    await click(driver, '[data-action="pay"]')
    await click(driver, `[data-method="${card.id}"] .method__head`)
    await click(driver, '[data-pos="keypad"] [data-key="5"]')
    assert.deepEqual(await inPayment(), [true, true])
    await driver.actions().sendKeys(Key.ESCAPE).perform()
    await poll(async () => JSON.stringify(await inPayment()) === '[false,false]', 5000, 'payment ended from the keypad')
    // The amounts stay for the next try.
    await click(driver, '[data-action="pay"]')
    assert.equal(await shown(driver, `[data-method="${cash.id}"] .method__head`).then((t) => t.includes('700')), true)
    await pressKeys(driver, ['Escape'])
    await poll(async () => JSON.stringify(await inPayment()) === '[false,false]', 5000, 'payment ended')
  })

  it('types on the keypad from the keyboard, and both Complete buttons and F10 follow one rule', async () => {
    const before = (await salesOfShift()).length
    const completeDisabled = () =>
      driver.executeScript(`return ['complete', 'keypad-complete'].map((a) => document.querySelector('[data-action="' + a + '"]').disabled)`)
    const cashShown = () => shown(driver, `[data-method="${cash.id}"] .method__amount`)
    await fillCart([[made.tea, '1']])
    await click(driver, '[data-action="pay"]')
    // The row's head keeps the focus: the keyboard's keys are the keypad's. Ctrl+Backspace clears what
    // the tests before left in each method.
    const clearKeys = () => driver.actions().keyDown(Key.CONTROL).sendKeys(Key.BACK_SPACE).keyUp(Key.CONTROL).perform()
    await click(driver, `[data-method="${card.id}"] .method__head`)
    await clearKeys()
    await click(driver, `[data-method="${cash.id}"] .method__head`)
    await clearKeys()
    assert.equal(await shown(driver, '[data-payment="remaining"]'), '1 000,00 ₸')
    await byHand('5', '0', '0', ',', '5')
    assert.equal(await cashShown(), '500,50 ₸')
    // The card's quick amounts: what is left after the cash, and the banknotes, written as money is.
    await click(driver, `[data-method="${card.id}"] .method__head`)
    assert.equal(await shown(driver, '[data-quick^="exact-"] .quick__amount'), '499,50 ₸')
    assert.equal(await shown(driver, '[data-quick="banknote-500"] .quick__amount'), '500,00 ₸')
    // 499,50 ₸ unpaid: neither Complete can be pressed, and F10 stores nothing.
    assert.deepEqual(await completeDisabled(), [true, true])
    await driver.actions().sendKeys(Key.F10).perform()
    // Enter on the keypad asks, and is told why not.
    await driver.actions().sendKeys(Key.ENTER).perform()
    await poll(async () => (await shown(driver, '[data-pos="error"]')) === catalogText('ru', 'pos.errors.underpaid'), 5000, 'the underpaid message')
    await screenshot(driver, SUITE, 'keypad-underpaid-ru')
    for (const locale of ['ru', 'kk', 'en']) {
      await driver.executeScript(`${APP}.$i18n.locale = arguments[0]`, locale)
      const point = locale === 'en' ? '.' : ','
      assert.equal(await shown(driver, '[data-pos="keypad"] [data-key="."]'), point, `the keypad's decimal key (${locale})`)
      assert.equal(
        await driver.executeScript(`return document.querySelector('[data-method="${card.id}"] [data-payment="amount"]').placeholder`),
        `0${point}00`,
        `the amount field's placeholder (${locale})`,
      )
    }
    await driver.executeScript(`${APP}.$i18n.locale = 'ru'`)
    await click(driver, `[data-method="${cash.id}"] .method__head`)
    await clearKeys()
    await byHand('1', '0', '0', '0')
    assert.equal(await cashShown(), '1 000,00 ₸')
    assert.deepEqual(await completeDisabled(), [false, false])
    assert.equal((await salesOfShift()).length, before)
    await driver.actions().sendKeys(Key.F10).perform()
    await poll(() => shown(driver, '[data-receipt="total"]'), 10000, 'the receipt')
    assert.equal((await salesOfShift()).length, before + 1)
    await click(driver, '[data-action="receipt-close"]')
  })

  it('stores one sale for F10 pressed twice quickly', async () => {
    const before = (await salesOfShift()).length
    await fillCart([[made.cake, '2']])
    await pay([[cash, '500']])
    await pressKeys(driver, ['F10', 'F10'], 20)
    await poll(() => shown(driver, '[data-receipt="total"]'), 10000, 'the receipt')
    await new Promise((r) => setTimeout(r, 500))
    assert.equal((await salesOfShift()).length, before + 1)
    await click(driver, '[data-action="receipt-close"]')
  })

  it('asks before restoring into a full cart, and a changed price is refused at checkout', async () => {
    await fillCart([[made.cake, '1']])
    await click(driver, '[data-action="park"]')
    await poll(() => shown(driver, '[data-action="open-parked"]'), 5000, 'the parked-carts button')
    assert.deepEqual(await cartLines(driver), [])
    await fillCart([[made.tea, '1']])
    await click(driver, '[data-action="open-parked"]')
    await poll(() => shown(driver, '[data-dialog="parked"] [data-parked]'), 5000, 'the parked cart listed')
    assert.equal(await shown(driver, '[data-dialog="parked"] .parked-row__count'), '1 товар')
    await screenshot(driver, SUITE, 'parked-ru')
    // Declined: both carts stay. The question is a dialog of the program's.
    await click(driver, '[data-action="restore"]')
    await poll(() => shown(driver, '[data-dialog="park-restore"]'), 5000, 'the question before the cart is emptied')
    assert.equal(await shown(driver, '[data-dialog="park-restore"] [data-message="text"]'), catalogText('ru', 'pos.park_restore_confirm'))
    await click(driver, '[data-dialog="park-restore"] [data-action="message-cancel"]')
    await poll(async () => (await shown(driver, '[data-dialog="park-restore"]')) === null, 5000, 'the question closed')
    assert.deepEqual(await cartLines(driver), [[made.tea.name, '1']])
    assert.ok(await shown(driver, '[data-dialog="parked"] [data-parked]'), 'the parked cart still listed')
    // The price changes, then the restore is accepted: the old price comes back and checkout is refused.
    await invokeOk(driver, 'update_product', {
      id: made.cake.id, name: made.cake.name, barcode: null, unitId: made.cake.unit_id, categoryId: null,
      price: '300', minStock: '0', ageRestricted: false, isActive: true,
    })
    const oldCake = made.cake
    made.cake = { ...made.cake, price: '300' }
    await click(driver, '[data-action="restore"]')
    await click(driver, '[data-dialog="park-restore"] [data-action="message-confirm"]')
    await poll(async () => (await cartLines(driver))[0]?.[0] === made.cake.name, 5000, 'the restored cart')
    assert.equal(await driver.executeScript(`return ${APP}.$pinia._s.get('cart').items[0].pricePerUnit`), oldCake.price)
    // Once its lines are in the cart the parked copy is deleted, and the button goes with the last one.
    await poll(async () => (await shown(driver, '[data-action="open-parked"]')) === null, 5000, 'the parked cart deleted')
    const before = (await salesOfShift()).length
    await pay([[cash, '250']])
    await click(driver, '[data-action="complete"]')
    await poll(async () => (await shown(driver, '[data-pos="error"]')) === catalogText('ru', 'errors.price'), 5000, 'the price message')
    assert.equal((await salesOfShift()).length, before)
    await pressKeys(driver, ['Escape', 'Escape', 'Escape'])
    await driver.executeScript(`${APP}.$pinia._s.get('cart').clearCart()`)
  })

  it('takes a full return from the shift history once, and the shift closes net of it', async () => {
    const stockOf = async (id) => (await invokeOk(driver, 'get_stock_levels')).find((s) => s.product_id === id).current_stock
    const coffeeBefore = await stockOf(made.coffee.id)
    await click(driver, '[data-tab="history"]')
    await poll(async () => (await shownAll(driver, '[data-sale]')).length >= 3, 5000, 'the shift sales')
    await screenshot(driver, SUITE, 'history-ru')
    const sales = await salesOfShift()
    const coffeeSale = sales.find((s) => s.total === '3700')
    await click(driver, `[data-sale="${coffeeSale.id}"]`)
    await poll(() => shown(driver, '[data-detail="total"]'), 5000, 'the sale detail')
    // Every amount as the list beside it writes money: grouped, two decimals, the sign.
    assert.equal(await shown(driver, '[data-detail="total"]'), '3 700,00 ₸')
    assert.deepEqual(await shownAll(driver, '[data-detail="payment"] span:last-child'), ['3 700,00 ₸'])
    assert.equal(await shown(driver, '[data-detail="change"]').then((t) => t?.endsWith('1 300,00 ₸')), true)
    assert.deepEqual(await shownAll(driver, '[data-dialog="sale-detail"] .sale-line__total'), ['3 700,00 ₸'])
    await click(driver, '[data-action="open-return"]')
    await poll(() => driver.executeScript(`return !!document.querySelector('[data-return="method"] option')`), 5000, 'the refund methods')
    assert.equal(await driver.executeScript(`return document.querySelector('[data-return="method"]').value`), cash.id)
    assert.equal(await shown(driver, '[data-return="amount"]'), '3 700,00 ₸')
    await screenshot(driver, SUITE, 'return-ru')
    await click(driver, '[data-action="return-confirm"]')
    await poll(() => shown(driver, '[data-detail="returned"]'), 5000, 'the returned badge')
    assert.equal(await shown(driver, '[data-action="open-return"]'), null)
    assert.equal(Number(await stockOf(made.coffee.id)), Number(coffeeBefore) + 1)
    const returns = await invokeOk(driver, 'list_sale_returns', { saleId: coffeeSale.id })
    assert.equal(returns.length, 1)
    // A second return of the same sale is refused by the back end.
    const again = await pageCall(driver, 'invoke', 'create_return', {
      saleId: coffeeSale.id, shiftId: shift.id, payments: [{ paymentMethodId: cash.id, amount: '3700' }],
    })
    assert.equal(again.ok, false)
    await pressKeys(driver, ['Escape'])
    await poll(async () => (await shown(driver, '[data-dialog="sale-detail"]')) === null, 5000, 'the detail closed')
    await poll(async () => (await shownAll(driver, '.history-row--returned')).length === 1, 5000, 'the returned row tinted')

    // Totals of the shift: the four sales less the refunded 3,700 in cash.
    const totals = await invokeOk(driver, 'close_shift', { shiftId: shift.id })
    assert.deepEqual([totals.totals.cashTotal, totals.totals.noncashTotal].map(Number), [3700 + 600 + 1000 + 500 - 3700, 400])
    shift = await invokeOk(driver, 'open_shift', { userId: owner.id })
    await driver.executeScript(`${APP}.$pinia._s.get('shift').setShift(arguments[0])`, shift)
    await click(driver, '[data-tab="products"]')
  })

  it('random carts paid through the screen are all stored as shown, and the closed shift splits cash and non-cash as they were sent', async () => {
    // A small seeded generator, so a failure can be replayed.
    let seed = 20260116
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648)
    const pick = (n) => Math.floor(random() * n)
    const cents = (t) => Math.round(Number(t) * 100)
    const products = [made.coffee, made.tea, made.cake]
    const screenChanges = []
    for (let run = 0; run < 12; run++) {
      const lines = products.filter(() => random() < 0.6)
      if (lines.length === 0) lines.push(products[pick(3)])
      await fillCart(lines.map((p) => [p, ['1', '2', '0.5', '1.25', '3'][pick(5)]]))
      const total = cents(await driver.executeScript(`return ${APP}.$pinia._s.get('cart').grandTotal`))
      const cardCents = random() < 0.5 ? 0 : pick(total + 1)
      const cashCents = total - cardCents + (random() < 0.5 ? 0 : pick(200000))
      const text = (c) => (c === 0 ? '' : (c / 100).toFixed(2))
      await pay([[card, text(cardCents)], [cash, text(cashCents)]].filter(([, t]) => t !== ''))
      const change = await shown(driver, '[data-payment="change"]')
      screenChanges.push(Math.round(Number(change.replace(/[^0-9,]/g, '').replace(',', '.')) * 100))
      await click(driver, '[data-action="complete"]')
      await poll(() => shown(driver, '[data-receipt="total"]'), 10000, `the receipt of run ${run}`).catch(async (e) => {
        throw new Error(`${e.message}: ${await shown(driver, '[data-pos="error"]')}`)
      })
      const receiptChange = (await rows(driver, '[data-receipt="change"]'))[0]?.split(' | ')[1] ?? '0,00 ₸'
      assert.equal(receiptChange, change, `run ${run}: the receipt's change is the screen's`)
      await click(driver, '[data-action="receipt-close"]')
    }
    // What the back end stored for each sale, oldest first: accepted whole, with the change the screen showed.
    const stored = await Promise.all((await salesOfShift()).reverse().map((sale) => invokeOk(driver, 'get_sale_detail', { saleId: sale.id })))
    assert.equal(stored.length, 12)
    stored.forEach((d, run) => {
      const tendered = d.payments.reduce((a, p) => a + cents(p.amountTendered || p.amount), 0)
      assert.equal(tendered - cents(d.sale.total), screenChanges[run], `run ${run}: the stored change is the screen's`)
      assert.equal(d.payments.reduce((a, p) => a + cents(p.amount), 0), cents(d.sale.total), `run ${run}: the payments cover the total`)
    })
    const sum = (isCash) =>
      stored.flatMap((d) => d.payments).filter((p) => (p.paymentMethodId === cash.id) === isCash).reduce((a, p) => a + cents(p.amount), 0)
    const closed = await invokeOk(driver, 'close_shift', { shiftId: shift.id })
    assert.deepEqual([cents(closed.totals.cashTotal), cents(closed.totals.noncashTotal)], [sum(true), sum(false)])
    assert.equal(closed.totals.salesCount, 12)
    shift = await invokeOk(driver, 'open_shift', { userId: owner.id })
    await driver.executeScript(`${APP}.$pinia._s.get('shift').setShift(arguments[0])`, shift)
  })

  // 0.125 kg at 2 400 a kilo, typed into the cart line as a cashier types it, paid with the keys from
  // the search field and the amount field: every place that shows the line keeps its three decimals,
  // written with the language's separator, and the stock goes down by exactly that.
  it('sells 0,125 kg typed into the cart line in every language, through the receipt, the sale detail and the stock', async () => {
    const kg = await invokeOk(driver, 'create_unit', { name: 'кг' })
    const cheese = await invokeOk(driver, 'create_product', {
      name: 'Сыр весовой', barcode: null, unitId: kg.id, categoryId: null, price: '2400', minStock: '0', ageRestricted: false, isActive: true,
    })
    await invokeOk(driver, 'receive_goods', { supplierId: null, notes: null, lines: [{ productId: cheese.id, quantity: '3.875', costPerUnit: '1000' }] })
    await driver.executeScript(`return ${APP}.$pinia._s.get('cart').clearCart()`)
    // The sales screen reads the catalog and the stock when it is entered.
    await driver.executeScript(`${APP}.$router.push('/reports')`)
    await poll(() => driver.executeScript(`return location.hash === '#/reports'`), 5000, 'the reports route')
    await driver.executeScript(`${APP}.$router.push('/pos')`)
    const point = { ru: ',', kk: ',', en: '.' }
    const qtyField = `[data-cart-line="${cheese.id}"] [data-cart-qty]`
    const fieldValue = () => driver.executeScript(`return document.querySelector(arguments[0])?.value ?? null`, qtyField)
    const focused = (css) => driver.executeScript(`return document.activeElement === document.querySelector(arguments[0])`, css)
    const stockOf = async () => (await invokeOk(driver, 'get_stock_levels')).find((s) => s.product_id === cheese.id).current_stock
    // A click on the quantity, then keys at a person's pace (to whatever has the focus): keys and Enter as
    // fast as a scanner sends them would be a scan there.
    const typeQty = async (...keys) => {
      await click(driver, qtyField)
      const typing = driver.actions()
      for (const k of keys.flatMap((text) => [...text])) typing.pause(HAND).sendKeys(k)
      await typing.perform()
    }
    // Each round sells 0.125 of the 3.875 kg received.
    const left = { ru: ['3.875', '3.75'], kk: ['3.75', '3.625'], en: ['3.625', '3.5'] }
    for (const locale of ['ru', 'kk', 'en']) {
      const q = (text) => text.replace('.', point[locale])
      await driver.executeScript(`localStorage.setItem('varno_locale', arguments[0]); ${APP}.$i18n.locale = arguments[0]`, locale)
      const stock = `[data-product="${cheese.id}"] .product-row__stock`
      await poll(async () => (await shown(driver, stock)) === q(`${left[locale][0]} кг`), 5000, `the catalog stock ${q(left[locale][0])} (${locale})`)
      await click(driver, `[data-product="${cheese.id}"]`)
      await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the cheese in the cart')
      assert.equal(await fieldValue(), '1')

      if (locale === 'ru') {
        // Text that is no quantity is marked and not taken; Escape puts the number back.
        await typeQty('abc', Key.ENTER)
        assert.equal(await driver.executeScript(`return document.querySelector(arguments[0]).getAttribute('aria-invalid')`, qtyField), 'true')
        assert.equal(await driver.executeScript(`return document.querySelector(arguments[0]).title`, qtyField), catalogText('ru', 'pos.errors.quantity_unreadable'))
        assert.deepEqual(await cartLines(driver), [[cheese.name, '1']])
        await screenshot(driver, SUITE, 'weighed-unreadable-ru')
        await driver.actions().sendKeys(Key.ESCAPE).perform()
        await poll(async () => (await fieldValue()) === '1', 5000, 'the quantity put back')
        assert.equal(await focused('[data-pos-search]'), true, 'Escape hands the keyboard back to the search field')
        // More than the stock is refused with the stock banner, as "+" is.
        await typeQty('5', Key.ENTER)
        const refusal = catalogText('ru', 'pos.errors.insufficient_stock', { name: cheese.name, available: '3,875', inCart: '1' })
        await poll(async () => (await shown(driver, '[data-pos="error"]')) === refusal, 5000, 'the stock banner')
        assert.deepEqual(await cartLines(driver), [[cheese.name, '1']])
        assert.equal(await fieldValue(), '1')
        // Zero removes the line, as "−" from one does.
        await typeQty('0', Key.ENTER)
        await poll(async () => (await cartLines(driver)).length === 0, 5000, 'the line removed by 0')
        // The banner was about that cart, and went with it.
        assert.equal(await shown(driver, '[data-pos="error"]'), null)
        await click(driver, `[data-product="${cheese.id}"]`)
        await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the cheese in the cart again')
      }

      // A click selects the number, so what is typed replaces it; Enter takes it and gives the keyboard
      // back to the search field.
      await typeQty(q('0.125'), Key.ENTER)
      await poll(async () => JSON.stringify(await cartLines(driver)) === JSON.stringify([[cheese.name, '0.125']]), 5000, `0.125 in the cart (${locale})`)
      assert.equal(await fieldValue(), q('0.125'), `cart (${locale})`)
      assert.equal(await shown(driver, `[data-cart-line="${cheese.id}"] .cart-row__total`), '300,00 ₸'.replace(',', point[locale]))
      assert.equal(await focused('[data-pos-search]'), true, `the search field has the keyboard (${locale})`)
      await screenshot(driver, SUITE, `weighed-cart-${locale}`)

      // F9 from the search field, the amount typed, F10 from the amount field.
      const before = new Set((await salesOfShift()).map((s) => s.id))
      await (await driver.findElement({ css: '[data-pos-search]' })).sendKeys(Key.F9)
      await poll(() => driver.executeScript(`return !!document.querySelector('[data-pos="payment"]')`), 5000, `payment started by F9 (${locale})`)
      // F9 opened the cash row with its amount field focused.
      await poll(() => focused(`[data-method="${cash.id}"] [data-payment="amount"]`), 5000, `the cash amount focused by F9 (${locale})`)
      await typeInto(cash, '300')
      await (await driver.findElement({ css: `[data-method="${cash.id}"] [data-payment="amount"]` })).sendKeys(Key.F10)
      await poll(() => shown(driver, '[data-receipt="total"]'), 10000, `the receipt after F10 (${locale})`)
      const receiptLine = await shown(driver, '[data-dialog="receipt"] .receipt__sub')
      assert.ok(receiptLine.startsWith(`× ${q('0.125')} кг × `), `receipt line (${locale}): ${receiptLine}`)
      await screenshot(driver, SUITE, `weighed-receipt-${locale}`)
      await click(driver, '[data-action="receipt-close"]')
      const sale = (await salesOfShift()).find((s) => !before.has(s.id))
      const stored = await invokeOk(driver, 'get_sale_detail', { saleId: sale.id })
      assert.deepEqual(stored.lines.map((l) => [l.quantity, Number(l.lineTotal)]), [['0.125', 300]], `the stored line (${locale})`)
      assert.equal(await stockOf(), left[locale][1])
      await poll(async () => (await shown(driver, stock)) === q(`${left[locale][1]} кг`), 5000, `the stock that follows (${locale})`)
      await click(driver, '[data-tab="history"]')
      await poll(() => shown(driver, `[data-sale="${sale.id}"]`), 5000, 'the weighed sale in the history')
      await click(driver, `[data-sale="${sale.id}"]`)
      await poll(() => shown(driver, '[data-detail="total"]'), 5000, 'the sale detail')
      assert.equal(await shown(driver, '[data-dialog="sale-detail"] .sale-line__sub'), `кг × ${q('0.125')}`, `sale detail (${locale})`)
      await screenshot(driver, SUITE, `weighed-detail-${locale}`)
      await click(driver, '[data-action="open-return"]')
      await poll(() => shown(driver, '[data-dialog="return"] .sale-line__sub'), 5000, 'the return dialog')
      assert.equal(await shown(driver, '[data-dialog="return"] .sale-line__sub'), `кг × ${q('0.125')}`, `return dialog (${locale})`)
      await screenshot(driver, SUITE, `weighed-return-${locale}`)
      // Escape closes the return alone, then the sale detail under it.
      await driver.actions().sendKeys(Key.ESCAPE).perform()
      await poll(async () => (await shown(driver, '[data-dialog="return"]')) === null, 5000, 'the return closed by Escape')
      assert.notEqual(await shown(driver, '[data-dialog="sale-detail"]'), null, 'the sale detail stays under it')
      await driver.actions().sendKeys(Key.ESCAPE).perform()
      await poll(async () => (await shown(driver, '[data-dialog="sale-detail"]')) === null, 5000, 'the detail closed')
      await click(driver, '[data-tab="products"]')
    }
    await driver.executeScript(`localStorage.setItem('varno_locale', 'ru'); ${APP}.$i18n.locale = 'ru'`)
  })

  for (const locale of ['kk', 'en']) {
    it(`looks finished in ${locale}`, async () => {
      await driver.executeScript(`localStorage.setItem('varno_locale', arguments[0]); ${APP}.$i18n.locale = arguments[0]`, locale)
      await fillCart([[made.coffee, '1'], [made.tea, '2']])
      await pay([[card, '1000'], [cash, '10000']])
      await screenshot(driver, SUITE, `payment-${locale}`)
      await click(driver, `[data-method="${cash.id}"] .method__head`)
      await click(driver, `[data-method="${cash.id}"] .method__head`)
      await screenshot(driver, SUITE, `keypad-${locale}`)
      await click(driver, '[data-action="complete"]')
      await poll(() => shown(driver, '[data-receipt="total"]'), 10000, 'the receipt')
      await screenshot(driver, SUITE, `receipt-${locale}`)
      await click(driver, '[data-action="receipt-close"]')
      await fillCart([[made.cake, '1']])
      await click(driver, '[data-action="park"]')
      await poll(() => shown(driver, '[data-action="open-parked"]'), 5000, 'the parked-carts button')
      await click(driver, '[data-action="open-parked"]')
      await poll(() => shown(driver, '[data-dialog="parked"] [data-parked]'), 5000, 'the parked cart listed')
      assert.equal(await shown(driver, '[data-dialog="parked"] .parked-row__count'), locale === 'kk' ? '1 тауар' : '1 item')
      await screenshot(driver, SUITE, `parked-${locale}`)
      await click(driver, '[data-action="delete-parked"]')
      await pressKeys(driver, ['Escape'])
      await click(driver, '[data-tab="history"]')
      await poll(async () => (await shownAll(driver, '[data-sale]')).length >= 1, 5000, 'the shift sales')
      await screenshot(driver, SUITE, `history-${locale}`)
      await click(driver, '[data-sale]')
      await poll(() => shown(driver, '[data-detail="total"]'), 5000, 'the sale detail')
      await click(driver, '[data-action="open-return"]')
      await poll(() => driver.executeScript(`return !!document.querySelector('[data-return="method"] option')`), 5000, 'the refund methods')
      await screenshot(driver, SUITE, `return-${locale}`)
      await click(driver, '[data-action="return-cancel"]')
      await pressKeys(driver, ['Escape'])
      await click(driver, '[data-tab="products"]')
    })
  }

  it('counts a typed "1 000" as 1,000, says at once that "abc" cannot be read and keeps Complete disabled until it is put right', async () => {
    const before = (await salesOfShift()).length
    const completeDisabled = () =>
      driver.executeScript(`return ['complete', 'keypad-complete'].map((a) => document.querySelector('[data-action="' + a + '"]').disabled)`)
    await driver.executeScript(`localStorage.setItem('varno_locale', 'ru'); ${APP}.$i18n.locale = 'ru'`)
    await fillCart([[made.tea, '1']])
    await pay([[cash, '1 000']])
    assert.equal(await shown(driver, `[data-method="${cash.id}"] .method__amount`), '1 000,00 ₸')
    assert.equal(await shown(driver, '[data-payment="remaining"]'), '0,00 ₸')
    assert.equal(await shown(driver, '[data-payment="change"]'), '0,00 ₸')
    assert.deepEqual(await completeDisabled(), [false, false])
    await typeInto(card, 'abc')
    for (const locale of ['ru', 'kk', 'en']) {
      await driver.executeScript(`${APP}.$i18n.locale = arguments[0]`, locale)
      assert.equal(await shown(driver, `[data-method="${card.id}"] [data-payment="unreadable"]`), catalogText(locale, 'pos.errors.amount_unreadable'))
      assert.equal(await shown(driver, `[data-method="${card.id}"] .method__amount`), null, 'no money shown for "abc"')
      assert.ok(await shown(driver, `[data-method="${card.id}"] [data-payment="unreadable-mark"]`) !== null)
      assert.deepEqual(await completeDisabled(), [true, true])
      for (const [width, height] of [[1280, 800], [1100, 700]]) {
        await driver.manage().window().setRect({ width, height })
        await screenshot(driver, SUITE, `unreadable-amount-${locale}-${width}x${height}`)
      }
      await driver.manage().window().setRect({ width: 1280, height: 800 })
    }
    await driver.executeScript(`${APP}.$i18n.locale = 'ru'`)
    // "abc" alone counts as nothing: the whole total remains.
    await click(driver, `[data-method="${cash.id}"] .method__head`)
    await typeInto(cash, 'abc')
    assert.equal(await shown(driver, '[data-payment="remaining"]'), '1 000,00 ₸')
    // Put right, the sale stores and prints what the screen showed.
    await typeInto(cash, '1\u00a0000')
    await click(driver, `[data-method="${card.id}"] .method__head`)
    await typeInto(card, '')
    assert.equal(await shown(driver, '[data-payment="remaining"]'), '0,00 ₸')
    assert.deepEqual(await completeDisabled(), [false, false])
    await click(driver, '[data-action="complete"]')
    await poll(() => shown(driver, '[data-receipt="total"]'), 10000, 'the receipt')
    assert.deepEqual(await rows(driver, '[data-receipt="payment"]'), ['Наличные: | 1 000,00 ₸'])
    const sales = await salesOfShift()
    assert.equal(sales.length, before + 1)
    const detail = await invokeOk(driver, 'get_sale_detail', { saleId: sales[0].id })
    assert.deepEqual(detail.payments.map((p) => [p.amount, p.amountTendered]), [['1000', '1000']])
    await click(driver, '[data-action="receipt-close"]')
  })

  it('takes a cash sale from the keyboard alone: a scan, F9, the amount and Enter', async () => {
    const isFocused = (css) => driver.executeScript(`return document.activeElement === document.querySelector(arguments[0])`, css)
    const known = new Set((await salesOfShift()).map((s) => s.id))
    await driver.executeScript(`localStorage.setItem('varno_locale', 'ru'); ${APP}.$i18n.locale = 'ru'; ${APP}.$pinia._s.get('cart').clearCart()`)
    await scanKeys(driver, made.scanned.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the scanned line')
    // The key hints name the key that completes.
    assert.ok((await shown(driver, '.key-hints')).includes(`F10${catalogText('ru', 'pos.shortcut_complete')}`), await shown(driver, '.key-hints'))
    await driver.actions().sendKeys(Key.F9).perform()
    await poll(() => isFocused(`[data-method="${cash.id}"] [data-payment="amount"]`), 5000, 'the cash amount focused by F9')
    // As the cashier sees it, at both window sizes and in each language, the field keeping the focus.
    for (const [width, height] of [[1100, 700], [1280, 800]]) {
      await driver.manage().window().setRect({ width, height })
      await poll(() => driver.executeScript('return innerWidth === arguments[0] && innerHeight === arguments[1]', width, height), 5000, `a ${width}x${height} page`)
      for (const locale of ['kk', 'en', 'ru']) {
        await driver.executeScript(`${APP}.$i18n.locale = arguments[0]`, locale)
        await driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()))')
        await screenshot(driver, SUITE, `keyboard-payment-${width}x${height}-${locale}`)
      }
    }
    assert.equal(await isFocused(`[data-method="${cash.id}"] [data-payment="amount"]`), true, 'the cash amount keeps the focus')
    // At a hand's pace: keys and an Enter each as quick as a scanner's are a scan, whose Enter never completes.
    const typed = driver.actions()
    for (const pressed of ['5', '0', '0', '0', Key.ENTER]) typed.pause(150).sendKeys(pressed)
    await typed.perform()
    await poll(() => shown(driver, '[data-receipt="change"]'), 10000, 'the receipt with the change')
    assert.equal(await shown(driver, '[data-receipt="change"] span:last-child'), '4 000,00 ₸')
    const sale = (await salesOfShift()).find((s) => !known.has(s.id))
    const stored = await invokeOk(driver, 'get_sale_detail', { saleId: sale.id })
    assert.deepEqual(stored.lines.map((l) => [l.productId, Number(l.quantity)]), [[made.scanned.id, 1]])
    assert.deepEqual(
      stored.payments.map((p) => [p.paymentMethodId, Number(p.amount), Number(p.amountTendered)]),
      [[cash.id, 1000, 5000]],
    )
    await pressKeys(driver, ['Escape'])
    await poll(async () => (await shown(driver, '[data-receipt="total"]')) === null, 5000, 'the receipt closed by Escape')
  })

  it('reaches every method row from the keyboard, and Tab never leaves payment for the catalog', async () => {
    const active = () =>
      driver.executeScript(
        `const a = document.activeElement;
         return { summary: !!a?.closest('[data-pos="summary"]'), method: a?.closest('[data-method]')?.dataset.method ?? null, role: a?.dataset.payment ?? null }`,
      )
    const open = (method) => driver.executeScript(`return document.querySelector('[data-method="' + arguments[0] + '"] [data-payment="method"]').getAttribute('aria-expanded')`, method.id)
    const known = new Set((await salesOfShift()).map((s) => s.id))
    await fillCart([[made.tea, '1']])
    await driver.actions().sendKeys(Key.F9).perform()
    await poll(async () => (await active()).role === 'amount', 5000, 'the cash amount focused by F9')
    // The rows stand in the order of the methods; the arrow towards the card's row and the one back.
    const order = await driver.executeScript(`return [...document.querySelectorAll('[data-method] [data-payment="method"]')].map((h) => h.closest('[data-method]').dataset.method)`)
    assert.deepEqual([...order].sort(), [cash.id, card.id].sort())
    const [toCard, toCash] = order.indexOf(card.id) < order.indexOf(cash.id) ? [Key.ARROW_UP, Key.ARROW_DOWN] : [Key.ARROW_DOWN, Key.ARROW_UP]
    // Up from the field to its row's head, on to the card's row; Enter opens it and the keypad types there.
    await driver.actions().sendKeys(Key.ARROW_UP).perform()
    assert.deepEqual(await active(), { summary: true, method: cash.id, role: 'method' })
    await driver.actions().sendKeys(toCard).perform()
    assert.deepEqual(await active(), { summary: true, method: card.id, role: 'method' })
    await driver.actions().sendKeys(Key.ENTER).perform()
    await poll(async () => (await open(card)) === 'true', 5000, 'the card row opened by Enter')
    await driver.actions().sendKeys('4', '0', '0').perform()
    assert.equal(await shown(driver, `[data-method="${card.id}"] .method__amount`), '400,00 ₸')
    // Space opens the cash row from its head; its field takes the rest.
    await driver.actions().sendKeys(toCash, Key.SPACE).perform()
    await poll(async () => (await open(cash)) === 'true', 5000, 'the cash row opened by Space')
    await driver.actions().sendKeys(Key.TAB).perform()
    assert.deepEqual(await active(), { summary: true, method: cash.id, role: 'amount' })
    await driver.actions().sendKeys('6', '0', '0').perform()
    // Tab and Shift+Tab go round payment's controls, however often they are pressed.
    const tab = () => driver.actions().sendKeys(Key.TAB).perform()
    const backTab = () => driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform()
    for (const press of [tab, backTab]) {
      for (let i = 0; i < 12; i++) {
        await press()
        assert.equal((await active()).summary, true, 'the focus stays in payment')
      }
    }
    await driver.actions().sendKeys(Key.F10).perform()
    await poll(() => shown(driver, '[data-receipt="total"]'), 10000, 'the receipt after F10')
    const sale = (await salesOfShift()).find((s) => !known.has(s.id))
    const stored = await invokeOk(driver, 'get_sale_detail', { saleId: sale.id })
    assert.deepEqual(
      stored.payments.map((p) => [p.paymentMethodId, Number(p.amount), Number(p.amountTendered)]),
      [[card.id, 400, 400], [cash.id, 600, 600]],
    )
    await click(driver, '[data-action="receipt-close"]')
  })
})
