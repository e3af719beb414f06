// Scans on the sales screen wherever the focus is, as the X server sends a keyboard-wedge scanner's keys
// (15 ms apart by their places, then Enter, or in the search field no Enter and the pause) and a person's
// (150 ms apart) under the Russian layout, each into the focus the program left: an unknown code scanned
// into the search field is named and leaves nothing for the next scan to join, digits typed by hand and
// Enter likewise, Escape empties the field; a burst and its Enter into a cart line's quantity (a short code
// too) or an open amount field is a scan, and the field keeps what it held, while keys with no Enter stay
// typed there; a scan over the receipt of the sale just finished closes it and starts the next
// cart; a single key typed slowly says nothing. Every sale is checked as stored. Screenshots of the named
// unknown code, the quantity and amount fields after a scan and the next cart after a receipt, at
// 1280x800 and 1100x700, in ru, kk and en.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { APP, catalogText, invokeOk, poll, screenshot } from './harness.mjs'
import {
  HAND, SEARCH, SIZES, UNKNOWN, activeIs, atBothSizes as shotsAt, cartLines, click, freshCart as emptyCart,
  namedKeys, newestSale, openScanShop, pill, pressKeys, scanKeys, setLayout, shown, typeByHand, valueOf, xKeys,
} from './scan_shop.mjs'

const SUITE = 'pos_scan'
const pause = (ms) => new Promise((r) => setTimeout(r, ms))

describe('scans wherever the focus is', () => {
  let folder
  let program
  let driver
  let owner
  let cash
  let shift
  let made

  const notFound = (code, locale = 'ru') => catalogText(locale, 'pos.scanner.not_found', { barcode: code })
  const scanned = (product, qty) => catalogText('ru', 'pos.scanner.scanned', { name: product.name, qty })
  const qtyField = (product) => `[data-cart-line="${product.id}"] [data-cart-qty]`
  const amountField = () => `[data-method="${cash.id}"] [data-payment="amount"]`

  async function setLocale(locale) {
    await driver.executeScript(`localStorage.setItem('varno_locale', arguments[0]); ${APP}.$i18n.locale = arguments[0]`, locale)
  }

  const atBothSizes = (name) => shotsAt(driver, SUITE, name)

  const freshCart = () => emptyCart(driver)
  const scan = (code, options) => scanKeys(driver, code, options)
  const press = (...keys) => pressKeys(driver, keys)
  const byHand = (text, enter = false) => typeByHand(driver, text, { enter })
  // Russian letters by the keys a person presses for them under the Russian layout.
  const russian = (names) => xKeys(driver, namedKeys(names, HAND).steps, namedKeys(names, HAND).downs)

  const lastSale = async () => newestSale(driver, await invokeOk(driver, 'list_shift_sales', { shiftId: shift.id }))

  before(async () => {
    ;({ folder, program, driver, owner, cash, shift, made } = await openScanShop({
      milk: ['Молоко 2,5%', '4870002000028', '450'],
      kefir: ['Кефир 1%', '4870004000027', '520'],
      bread: ['Хлеб белый', '20051', '180'],
    }))
    setLayout('ru')
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

  it('names an unknown code scanned into the search field and leaves nothing for the next scan to join', async () => {
    await freshCart()
    await scan(UNKNOWN)
    await poll(async () => (await pill(driver)) === notFound(UNKNOWN), 5000, 'the unknown code named')
    assert.equal(await valueOf(driver, SEARCH), '')
    assert.deepEqual(await cartLines(driver), [])
    await scan(made.milk.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the known code added')
    assert.deepEqual(await cartLines(driver), [[made.milk.name, '1']])
    assert.equal(await valueOf(driver, SEARCH), '')

    // A scanner that sends no Enter: the pause ends the code.
    await scan(UNKNOWN, { enter: false })
    await poll(async () => (await pill(driver)) === notFound(UNKNOWN), 5000, 'the unknown code named after the pause')
    await poll(async () => (await valueOf(driver, SEARCH)) === '', 5000, 'the field emptied after the pause')
    await scan(made.milk.barcode, { enter: false })
    await poll(async () => (await cartLines(driver))[0]?.[1] === '2', 5000, 'the known code after the unknown one')

    // Text typed by hand before a scan does not spoil it: х л е.
    await russian(['AD11', 'AC08', 'AD05'])
    assert.equal(await valueOf(driver, SEARCH), 'хле')
    await scan(made.kefir.barcode)
    await poll(async () => (await cartLines(driver)).length === 2, 5000, 'the scan after typed text')
    assert.deepEqual(await cartLines(driver), [[made.milk.name, '2'], [made.kefir.name, '1']])
    assert.equal(await valueOf(driver, SEARCH), '')

    // Digits typed by hand and Enter are a barcode too.
    await byHand('48700', true)
    await poll(async () => (await pill(driver)) === notFound('48700'), 5000, 'typed digits named')
    assert.equal(await valueOf(driver, SEARCH), '')
    for (const locale of ['ru', 'kk', 'en']) {
      await setLocale(locale)
      for (const [width, height] of SIZES) {
        await driver.manage().window().setRect({ width, height })
        await scan(UNKNOWN)
        await poll(async () => (await pill(driver)) === notFound(UNKNOWN, locale), 5000, `the unknown code named (${locale})`)
        await screenshot(driver, SUITE, `search-unknown-${locale}-${width}x${height}`)
      }
    }
    await setLocale('ru')
    await driver.manage().window().setRect({ width: 1280, height: 800 })

    // A name being looked for stays (с ы р and Enter); Escape empties the field.
    await russian(['AB03', 'AC02', 'AC06', 'RTRN'])
    assert.equal(await valueOf(driver, SEARCH), 'сыр')
    await press('Escape')
    assert.equal(await valueOf(driver, SEARCH), '')
    assert.deepEqual(await cartLines(driver), [[made.milk.name, '2'], [made.kefir.name, '1']])
  })

  it('takes a burst into a cart line’s quantity as a scan, and the quantity stays', async () => {
    await freshCart()
    await scan(made.milk.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the first line')
    await click(driver, qtyField(made.milk))
    await scan(made.kefir.barcode)
    await poll(async () => (await cartLines(driver)).length === 2, 5000, 'the code scanned into the quantity added')
    assert.deepEqual(await cartLines(driver), [[made.milk.name, '1'], [made.kefir.name, '1']])
    assert.equal(await valueOf(driver, qtyField(made.milk)), '1')
    assert.equal(await pill(driver), scanned(made.kefir, '1'))
    // The line's own code: one more of it, and the field shows the new quantity.
    assert.equal(await activeIs(driver, qtyField(made.milk)), true, 'the quantity keeps the focus')
    await scan(made.milk.barcode)
    await poll(async () => (await cartLines(driver))[0][1] === '2', 5000, 'the line scanned into its own quantity')
    assert.equal(await valueOf(driver, qtyField(made.milk)), '2')
    // Where a number is typed only a scan's Enter ends a scan: keys with no Enter stay typed, whatever
    // their pace, and Escape puts the quantity back.
    await scan('4870', { enter: false })
    await pause(400)
    assert.match(await valueOf(driver, qtyField(made.milk)), /4870/)
    await press('Escape')
    assert.equal(await valueOf(driver, qtyField(made.milk)), '2')
    // An unknown code is named and changes nothing.
    await scan(UNKNOWN)
    await poll(async () => (await pill(driver)) === notFound(UNKNOWN), 5000, 'the unknown code named')
    assert.equal(await valueOf(driver, qtyField(made.milk)), '2')
    // Scanned again, and the field left by Tab: what the line holds counts, not what the field showed before.
    await scan(made.milk.barcode)
    await poll(async () => (await cartLines(driver))[0][1] === '3', 5000, 'the line scanned again')
    await press('Tab')
    assert.equal(await activeIs(driver, qtyField(made.milk)), false, 'the quantity left')
    assert.deepEqual(await cartLines(driver), [[made.milk.name, '3'], [made.kefir.name, '1']])
    assert.equal(await valueOf(driver, qtyField(made.milk)), '3')
    await atBothSizes('quantity-scan-ru')
    // A quantity typed by hand is still a quantity.
    await click(driver, qtyField(made.milk))
    await press('ctrl+a')
    await byHand('3,5', true)
    await poll(async () => (await cartLines(driver))[0][1] === '3.5', 5000, 'the typed quantity')
    assert.deepEqual(await cartLines(driver), [[made.milk.name, '3.5'], [made.kefir.name, '1']])
    // A short code scanned into the quantity with its Enter is a scan as well, known or not.
    const typed = await valueOf(driver, qtyField(made.milk))
    // Its Enter sent the focus back to the search field: the cashier clicks the quantity again.
    await click(driver, qtyField(made.milk))
    await scan(made.bread.barcode)
    await poll(async () => (await cartLines(driver)).length === 3, 5000, 'the short code scanned into the quantity added')
    assert.deepEqual(await cartLines(driver), [[made.milk.name, '3.5'], [made.kefir.name, '1'], [made.bread.name, '1']])
    assert.equal(await valueOf(driver, qtyField(made.milk)), typed)
    assert.equal(await pill(driver), scanned(made.bread, '1'))
    await scan('99999')
    await poll(async () => (await pill(driver)) === notFound('99999'), 5000, 'the short unknown code named')
    assert.equal(await valueOf(driver, qtyField(made.milk)), typed)
    await press('Tab')
    assert.deepEqual(await cartLines(driver), [[made.milk.name, '3.5'], [made.kefir.name, '1'], [made.bread.name, '1']])
  })

  it('takes a burst into an open amount field or on the keypad as a scan, and the amount stays', async () => {
    await freshCart()
    await scan(made.milk.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the first line')
    await click(driver, '[data-action="pay"]')
    await click(driver, `[data-method="${cash.id}"] .method__head`)
    await click(driver, amountField())
    await press('ctrl+a')
    await byHand('1500')
    await scan(made.kefir.barcode)
    await poll(async () => (await cartLines(driver)).length === 2, 5000, 'the code scanned into the amount added')
    assert.equal(await valueOf(driver, amountField()), '1500')
    assert.equal(await shown(driver, '[data-payment="remaining"]'), '0,00 ₸')
    assert.equal(await shown(driver, '[data-payment="change"]'), '530,00 ₸')
    await atBothSizes('amount-scan-ru')
    // Over the keypad, whose key was pressed last: the amount stays as it was too, and the scan's Enter
    // presses no key of it.
    await click(driver, '[data-pos="keypad"] [data-key="0"]')
    assert.equal(await valueOf(driver, amountField()), '15000')
    assert.equal(await activeIs(driver, '[data-pos="keypad"] [data-key="0"]'), true, 'the focus on the keypad’s key')
    await scan(made.milk.barcode)
    await poll(async () => (await cartLines(driver))[0][1] === '2', 5000, 'the code scanned over the keypad added')
    assert.equal(await valueOf(driver, amountField()), '15000')
    await click(driver, '[data-action="complete"]')
    await poll(() => shown(driver, '[data-receipt="total"]'), 10000, 'the receipt')
    const detail = await lastSale()
    assert.deepEqual(detail.lines.map((l) => [l.productName, l.quantity]), [[made.milk.name, '2'], [made.kefir.name, '1']])
    assert.equal(detail.sale.total, '1420')
    assert.deepEqual(detail.payments.map((p) => [p.amount, p.amountTendered]), [['1420', '15000']])
    // The receipt's buttons keep their keys: Space on the close button (three Tabs from the card) closes it.
    await press('Tab', 'Tab', 'Tab')
    assert.equal(await activeIs(driver, '[data-action="receipt-close"]'), true, 'the focus on the close button')
    await press('space')
    await poll(async () => (await shown(driver, '[data-dialog="receipt"]')) === null, 5000, 'the receipt closed by Space')
  })

  it('closes the receipt on a scan and starts the next cart with the product', async () => {
    await freshCart()
    await scan(made.milk.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the line')
    await click(driver, '[data-action="pay"]')
    await click(driver, `[data-method="${cash.id}"] .method__head`)
    await click(driver, '[data-action="fill-total"]')
    await click(driver, '[data-action="complete"]')
    await poll(() => shown(driver, '[data-receipt="total"]'), 10000, 'the receipt')
    const sold = await lastSale()
    const salesBefore = (await invokeOk(driver, 'list_shift_sales', { shiftId: shift.id })).length
    assert.equal(await driver.executeScript(`return document.activeElement?.matches('input') ?? false`), false, 'no field behind the receipt has the keyboard')
    await scan(made.kefir.barcode)
    await poll(async () => (await shown(driver, '[data-dialog="receipt"]')) === null, 5000, 'the receipt closed by the scan')
    assert.deepEqual(await cartLines(driver), [[made.kefir.name, '1']])
    assert.equal(await shown(driver, '[data-pos="success"]'), catalogText('ru', 'pos.sale_created'))
    assert.equal(await pill(driver), scanned(made.kefir, '1'))
    assert.equal((await invokeOk(driver, 'list_shift_sales', { shiftId: shift.id })).length, salesBefore)
    assert.deepEqual(sold.lines.map((l) => [l.productName, l.quantity]), [[made.milk.name, '1']])
    for (const locale of ['ru', 'kk', 'en']) {
      await setLocale(locale)
      await atBothSizes(`after-receipt-${locale}`)
    }
    await setLocale('ru')
  })

  it('says nothing for a digit, "+" or "-" typed slowly with no field focused', async () => {
    await freshCart()
    await scan(made.milk.barcode)
    await poll(async () => (await pill(driver)) === scanned(made.milk, '1'), 5000, 'the line')
    // The feedback of the scan goes after its time; the single keys then leave the pill as it is. The
    // focus leaves the fields by a click on the cart's heading.
    await poll(async () => (await pill(driver)) === catalogText('ru', 'pos.scanner.active'), 5000, 'the pill at rest')
    await click(driver, '.cart-table__head')
    assert.equal(await activeIs(driver, 'input, button'), false)
    await typeByHand(driver, '3+-', { gap: 250 })
    await pause(500)
    assert.equal(await pill(driver), catalogText('ru', 'pos.scanner.active'))
    assert.deepEqual(await cartLines(driver), [[made.milk.name, '1']])
  })
})
