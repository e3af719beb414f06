// Keys and scans as the X server sends them (xdotool), into the focus the program left: a keyboard-wedge
// scanner's 15 ms a key and then Enter where the pace is tested (5 ms elsewhere), a hand's 55-60 ms a key,
// the gaps measured in the page. In the search field, a cart line's quantity and an amount field a scan is
// a scan and a typed number that number (the two-decimals refusal speaks, alone, on its Enter too); F9
// selects a kept amount, so "1000" typed again is 1000 in the stored sale and the receipt's change; a scan
// after letters typed by hand is read alone; a scan over the parked carts, a sale's detail, the return
// dialog, the close-shift dialog and the age warning is refused on it and adds nothing, and adds once it is
// closed; Tab never reaches the hidden keypad; "На всю сумму" writes the language's separator; a new shift
// lists none of the last one's sales; under kz, ru and us the keys' places read scans, quantities, amounts
// and PINs, and a name typed there keeps its letters; a scan over the receipt, after cash, card or both and
// wherever its focus is, starts the next cart. Screenshots of the refusals and the fields, at 1280x800 and
// 1100x700.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { APP, catalogText, invokeOk, poll, screenshot } from './harness.mjs'
import {
  PIN,
  SEARCH,
  activeIs as activeIsOf,
  assertScanPace,
  namedKeys,
  pressKeys,
  scanKeys,
  setLayout,
  settle as settleOf,
  atBothSizes as shotsAt,
  cartLines,
  click,
  freshCart as emptyCart,
  newestSale,
  openScanShop,
  pill,
  shown,
  typed,
  valueOf,
  xKeys,
} from './scan_shop.mjs'

const SUITE = 'pos_input'
// The pace the page reads a scan by, and the fastest a hand types on the numpad.
const HAND_FLOOR = 50
const SCAN = 15
const HAND = 55
// Where the pace is not what a test is about, scans come quicker than that, which leaves room for a
// machine that holds a key back now and then.
const QUICK = 5

describe('keys and scans reach the right place', () => {
  let folder
  let program
  let driver
  let owner
  let unit
  let cash
  let shift
  let made

  const notFound = (code) => catalogText('ru', 'pos.scanner.not_found', { barcode: code })
  const refusal = () => shown(driver, '[data-scan-refusal]')
  const closeDialog = catalogText('ru', 'pos.scanner.close_dialog')
  const qtyField = (product) => `[data-cart-line="${product.id}"] [data-cart-qty]`
  const amountField = () => `[data-method="${cash.id}"] [data-payment="amount"]`
  const atBothSizes = (name) => shotsAt(driver, SUITE, name)
  const press = (...keys) => pressKeys(driver, keys)
  const activeIs = (css) => activeIsOf(driver, css)
  const settle = () => settleOf(driver)

  // Keys typed at a scanner's pace, and checked as such in the page's own clock, the page settled first.
  async function scan(code, gap = QUICK) {
    await settle()
    const gaps = await xKeys(driver, typed(code, gap, true))
    assertScanPace(code, gaps)
  }
  async function byHand(text, enter = false) {
    const gaps = await xKeys(driver, typed(text, HAND, enter))
    assert.ok(Math.min(...gaps) >= HAND_FLOOR, `a hand's gaps: ${gaps.join(', ')}`)
  }

  // A scan refused again in Kazakh and English, its words as the catalog has them, with screenshots at
  // both sizes; the page then back in Russian.
  async function inEveryLanguage(key, name) {
    for (const locale of ['kk', 'en', 'ru']) {
      await driver.executeScript(`localStorage.setItem('varno_locale', arguments[0]); ${APP}.$i18n.locale = arguments[0]`, locale)
      if (locale === 'ru') break
      await scan(made.bread.barcode)
      await poll(async () => (await refusal()) === catalogText(locale, key), 5000, `the refusal in ${locale}`)
      await atBothSizes(`${name}-${locale}`)
    }
  }

  const hash = () => driver.executeScript(`return location.hash`)
  async function logout() {
    await driver.executeScript(`document.querySelector('[data-action="logout"]').click()`)
    const guard = await poll(async () => (await driver.findElements({ css: '[data-action="guard-exit-anyway"]' }))[0], 5000, 'the shift guard')
    await guard.click()
    await poll(async () => (await hash()) === '#/auth', 10000, 'the login screen')
    await poll(() => driver.executeScript(`return !!document.querySelector(arguments[0])`, `[data-user-id="${owner.id}"]`), 10000, 'the cards')
    await click(driver, `[data-user-id="${owner.id}"]`)
    await poll(() => driver.executeScript(`return document.querySelector('[data-stage]')?.dataset.stage === 'pin'`), 5000, 'the PIN stage')
    // The login screen's own calls (the users, the lockout) answered.
    await settle()
  }

  // The sales screen opened again, which reads the catalog, the payment methods and the stock anew.
  async function reopenPos() {
    await driver.executeAsyncScript(`const done = arguments[0]; ${APP}.$router.push('/inventory').then(() => ${APP}.$router.push('/pos')).then(() => done())`)
    await poll(() => driver.executeScript(`return !!document.querySelector('[data-product]')`), 20000, 'the sales screen again')
    await poll(() => activeIs(SEARCH), 5000, 'the search field focused')
  }

  const freshCart = () => emptyCart(driver)

  before(async () => {
    ;({ folder, program, driver, owner, unit, cash, shift, made } = await openScanShop({
      milk: ['Молоко 2,5%', '4870002000028', '450'],
      kefir: ['Кефир 1%', '4870004000027', '520'],
      // The shop's own short code.
      bread: ['Хлеб белый', '10001', '180'],
      cheese: ['Сыр', '4870005000011', '111.25'],
    }))
    await driver.manage().window().setRect({ width: 1280, height: 800 })
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

  it('reads a scan at 15 ms as a scan and a number at 55 ms as that number in the search, a quantity and an amount field', async () => {
    await freshCart()
    // The search field.
    await scan(made.milk.barcode, SCAN)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the scan into the search field')
    assert.equal(await valueOf(driver, SEARCH), '')
    await byHand('200')
    assert.equal(await valueOf(driver, SEARCH), '200')
    assert.notEqual(await pill(driver), notFound('200'))
    await atBothSizes('search-typed-ru')
    await press('Escape')
    // A cart line's quantity.
    await click(driver, qtyField(made.milk))
    await driver.executeScript(`document.activeElement.select()`)
    await scan(made.kefir.barcode, SCAN)
    await poll(async () => (await cartLines(driver)).length === 2, 5000, 'the scan into the quantity')
    assert.equal(await valueOf(driver, qtyField(made.milk)), '1')
    await driver.executeScript(`document.activeElement.select()`)
    await byHand('100', true)
    await poll(async () => (await cartLines(driver))[0]?.[1] === '100', 5000, 'the typed quantity').catch(async (e) => {
      await screenshot(driver, SUITE, 'failed-quantity')
      throw new Error(`${e.message}: ${JSON.stringify(await cartLines(driver))} ${await driver.executeScript('return document.activeElement?.outerHTML?.slice(0, 300)')}`)
    })
    assert.notEqual(await pill(driver), notFound('100'))
    assert.deepEqual(await cartLines(driver), [[made.milk.name, '100'], [made.kefir.name, '1']])
    // An amount field, F9's.
    await press('F9')
    await poll(async () => driver.executeScript(`return document.activeElement?.matches(arguments[0])`, amountField()), 5000, 'the amount field')
    await byHand('1000')
    await scan(made.bread.barcode, SCAN)
    await poll(async () => (await cartLines(driver)).length === 3, 5000, 'the scan into the amount')
    assert.equal(await valueOf(driver, amountField()), '1000')
    await driver.executeScript(`document.activeElement.select()`)
    await byHand('7000,555')
    assert.equal(await valueOf(driver, amountField()), '7000,555')
    assert.equal(await shown(driver, '[data-payment="unreadable"]'), catalogText('ru', 'pos.errors.amount_unreadable'))
    await atBothSizes('amount-typed-ru')
    // Its Enter completes nothing, and only the field's own words say why: not that too little is paid.
    await press('Return')
    await settle()
    assert.equal(await shown(driver, '[data-payment="unreadable"]'), catalogText('ru', 'pos.errors.amount_unreadable'))
    const page = await shown(driver, 'body')
    assert.equal(page.includes(catalogText('ru', 'pos.errors.underpaid')), false, 'no words that too little is paid')
    assert.equal(await shown(driver, '[data-pos="error"]'), null)
    assert.equal(await shown(driver, '[data-receipt="total"]'), null)
    await press('Escape')
  })

  it('selects the kept amount on F9: F9, 1000, Escape, a scan, F9, 1000 pays 1000 and the receipt gives its change', async () => {
    await freshCart()
    await scan(made.milk.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the first line')
    await press('F9')
    await poll(async () => driver.executeScript(`return document.activeElement?.matches(arguments[0])`, amountField()), 5000, 'the amount field')
    await byHand('1000')
    await press('Escape')
    await poll(async () => (await shown(driver, '[data-pos="payment"]')) === null, 5000, 'payment called off')
    await scan(made.kefir.barcode)
    await poll(async () => (await cartLines(driver)).length === 2, 5000, 'the scan')
    await press('F9')
    await poll(async () => driver.executeScript(`return document.activeElement?.matches(arguments[0])`, amountField()), 5000, 'the amount field again')
    await byHand('1000')
    assert.equal(await valueOf(driver, amountField()), '1000')
    await press('F10')
    await poll(() => shown(driver, '[data-receipt="change"]'), 10000, 'the receipt')
    const detail = await newestSale(driver, await invokeOk(driver, 'list_shift_sales', { shiftId: shift.id }))
    assert.equal(detail.sale.total, '970')
    assert.deepEqual(detail.payments.map((p) => [p.amount, p.amountTendered]), [['970', '1000']])
    assert.match(await shown(driver, '[data-receipt="change"]'), /30,00 ₸$/)
    await atBothSizes('kept-amount-receipt-ru')
    await press('Escape')
    await poll(async () => (await shown(driver, '[data-dialog="receipt"]')) === null, 5000, 'the receipt closed')
  })

  it('reads a scan after letters typed by hand alone, and the next one too', async () => {
    await freshCart()
    // х л, by their keys under the Russian layout.
    setLayout('ru')
    try {
      await typedPlaced(['AD11', 'AC08'])
      assert.equal(await valueOf(driver, SEARCH), 'хл')
      await scan(made.bread.barcode)
    } finally {
      setLayout('us')
    }
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the short code after typed letters')
    assert.equal(await valueOf(driver, SEARCH), '')
    await scan(made.bread.barcode)
    await poll(async () => (await cartLines(driver))[0]?.[1] === '2', 5000, 'the next short code')
    assert.deepEqual(await cartLines(driver), [[made.bread.name, '2']])
    assert.equal(await valueOf(driver, SEARCH), '')
  })

  it('refuses a scan over each dialog and panel of the sales screen in words, and adds it once that is closed', async () => {
    await freshCart()
    const beer = await invokeOk(driver, 'create_product', {
      name: 'Пиво светлое',
      barcode: '4870006000010',
      unitId: unit.id,
      categoryId: null,
      price: '600',
      minStock: '0',
      ageRestricted: true,
      isActive: true,
    })
    await invokeOk(driver, 'receive_goods', { supplierId: null, notes: null, lines: [{ productId: beer.id, quantity: '50', costPerUnit: '300' }] })
    await reopenPos()
    // A parked cart and a stored sale to open.
    await scan(made.milk.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'a cart to park')
    await click(driver, '[data-action="park"]')
    await poll(async () => (await cartLines(driver)).length === 0, 5000, 'the cart parked')
    const sold = (await invokeOk(driver, 'list_shift_sales', { shiftId: shift.id }))[0]

    const escape = () => press('Escape')
    const history = async () => {
      await click(driver, '[data-tab="history"]')
      await click(driver, `[data-sale="${sold.id}"]`)
    }
    // [what, its hook, how it opens, how it closes]
    const dialogs = [
      ['the parked carts', '[data-dialog="parked"]', () => click(driver, '[data-action="open-parked"]'), escape],
      ['a sale’s detail', '[data-dialog="sale-detail"]', history, escape],
      [
        'the return dialog',
        '[data-dialog="return"]',
        async () => {
          await history()
          await poll(() => shown(driver, '[data-action="open-return"]'), 5000, 'the detail')
          await click(driver, '[data-action="open-return"]')
        },
        async () => {
          await escape()
          await poll(async () => (await shown(driver, '[data-dialog="return"]')) === null, 5000, 'the return closed')
          await escape()
        },
      ],
      ['the close-shift dialog', '[data-dialog="shift-close"]', () => click(driver, '[data-action="shift-toggle"]'), escape],
      [
        'the age warning',
        '[data-dialog="age-warning"]',
        () => scan(beer.barcode),
        escape,
      ],
    ]
    for (const [name, css, open, close] of dialogs) {
      await open()
      await poll(() => shown(driver, css), 5000, name).catch(async (e) => {
        await screenshot(driver, SUITE, 'failed-dialog')
        throw new Error(`${e.message}: ${JSON.stringify(await cartLines(driver))} ${await pill(driver)}`)
      })
      const before = await cartLines(driver)
      // Its fields' text, caret and selection and its lists' choice, and the input and change events its
      // form hears, from the scan's first key on.
      const fieldsOf = () =>
        driver.executeScript(`const d = document.querySelector(arguments[0]);
          return [...d.querySelectorAll('input, textarea, select')].map((f) =>
            f instanceof HTMLSelectElement ? [f.selectedIndex] : [f.value, f.selectionStart, f.selectionEnd])`, css)
      const fields = await fieldsOf()
      await driver.executeScript(`window.__formEvents = 0; const d = document.querySelector(arguments[0]);
        for (const t of ['input', 'change']) d.addEventListener(t, () => window.__formEvents++)`, css)
      await scan(made.bread.barcode)
      await poll(async () => (await refusal()) === closeDialog, 5000, `the refusal over ${name}`)
      assert.deepEqual(await cartLines(driver), before, `nothing added behind ${name}`)
      assert.deepEqual(await fieldsOf(), fields, `the fields of ${name} as they were`)
      assert.equal(await driver.executeScript('return window.__formEvents'), 0, `no input or change event in ${name}`)
      await atBothSizes(`refused-${css.replace(/\W+/g, '-')}-ru`)
      if (name === 'the parked carts') await inEveryLanguage('pos.scanner.close_dialog', 'refused-parked')
      await close()
      await poll(async () => (await shown(driver, css)) === null && (await shown(driver, '[data-dialog="sale-detail"]')) === null, 5000, `${name} closed`)
      await scan(made.bread.barcode)
      await poll(async () => (await cartLines(driver)).length > before.length, 5000, `the scan once ${name} is closed`)
      assert.deepEqual((await cartLines(driver)).slice(0, before.length), before)
      await freshCart()
    }
  })

  it('takes a scan on the PIN stage for no PIN and no attempt, and adds one made 0, 100 or 500 ms after the PIN’s Enter', async () => {
    const filled = () => driver.executeScript(`return document.querySelectorAll('.pin-box--filled').length`)
    await freshCart()
    await logout()
    // More scans than the attempts a lockout allows: none is an attempt.
    for (let n = 0; n < 6; n++) {
      await scan(made.milk.barcode)
      await poll(async () => (await refusal()) === catalogText('ru', 'auth.scanner_after_login'), 5000, 'the refusal on the PIN stage')
      assert.equal(await filled(), 0)
      assert.equal(await shown(driver, '[data-role="pin-message"]'), '')
    }
    await atBothSizes('login-scan-refused-ru')
    await inEveryLanguage('auth.scanner_after_login', 'login-scan-refused')
    for (const wait of [0, 100, 500]) {
      await xKeys(driver, [...typed(PIN, 60, true), ['sleep', String(wait / 1000)], ...typed(made.kefir.barcode, QUICK, true)])
      await poll(async () => (await hash()) === '#/pos', 10000, 'the sales screen')
      await poll(async () => (await cartLines(driver)).length > 0, 10000, `the scan ${wait} ms after the PIN’s Enter`)
      assert.deepEqual(await cartLines(driver), [[made.kefir.name, '1']])
      await poll(() => driver.executeScript(`return !!document.querySelector('[data-product]')`), 20000, 'the sales screen drawn')
      await freshCart()
      if (wait !== 500) await logout()
    }
  })

  it('lets Tab reach nothing of the hidden keypad', async () => {
    await freshCart()
    await driver.executeScript(`window.__hiddenFocus = [];
      document.addEventListener('focusin', (e) => {
        if (e.target.closest('[aria-hidden="true"], [inert]')) window.__hiddenFocus.push(e.target.outerHTML.slice(0, 80))
      })`)
    await xKeys(driver, [['key', '--delay', '40', ...Array(40).fill('Tab')]])
    assert.deepEqual(await driver.executeScript(`return window.__hiddenFocus`), [])
  })

  it('writes the whole amount with the language’s separator, and lists a new shift’s sales only', async () => {
    await freshCart()
    await scan(made.cheese.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the line')
    for (const [locale, text] of [
      ['ru', '111,25'],
      ['en', '111.25'],
    ]) {
      await driver.executeScript(`localStorage.setItem('varno_locale', arguments[0]); ${APP}.$i18n.locale = arguments[0]`, locale)
      await click(driver, '[data-action="pay"]')
      await click(driver, `[data-method="${cash.id}"] .method__head`)
      await click(driver, '[data-action="fill-total"]')
      assert.equal(await valueOf(driver, amountField()), text)
      await press('Escape')
    }
    await driver.executeScript(`localStorage.setItem('varno_locale', 'ru'); ${APP}.$i18n.locale = 'ru'`)
    // The history tab counts the shift's sales; a new shift starts at none.
    const count = () => shown(driver, '[data-tab="history"]')
    assert.match(await count(), /\d+$/)
    await invokeOk(driver, 'close_shift', { shiftId: shift.id, userId: owner.id, closingCash: '0' })
    await driver.executeScript(`${APP}.$pinia._s.get('shift').setShift(null)`)
    const next = await invokeOk(driver, 'open_shift', { userId: owner.id })
    await driver.executeScript(`${APP}.$pinia._s.get('shift').setShift(arguments[0])`, next)
    await poll(async () => !/\d+$/.test(await count()), 5000, 'the new shift’s empty history')
    shift = next
  })

  // Keys by their places (raw X key codes) under the layout the X server has active.
  const scanPlaced = (code, options = {}) => scanKeys(driver, code, { gap: QUICK, ...options })
  const typedPlaced = (names) => xKeys(driver, namedKeys(names, HAND).steps, namedKeys(names, HAND).downs)
  // Escape until the form is gone, its list closed first and its discard question answered, each step
  // taken once the one before it has shown.
  async function leaveForm(css) {
    const state = () => driver.executeScript(`return ['.pac__list', '[data-test=discard-dialog]', arguments[0]].map((c) => !!document.querySelector(c)).join()`, css)
    for (let n = 0; n < 4; n++) {
      const before = await state()
      if (await shown(driver, '[data-test=discard-dialog]')) await click(driver, '[data-test=discard]')
      else if ((await shown(driver, css)) === null) return
      else await press('Escape')
      await poll(async () => (await state()) !== before, 5000, `a step out of ${css}`, 20)
    }
    assert.equal(await shown(driver, css), null, `${css} left`)
  }

  it('reads a scan, a typed quantity, an amount and a PIN by the keys’ places under ru, kz and us, and a name as typed in each', async () => {
    const product = (name, barcode) =>
      invokeOk(driver, 'create_product', { name, barcode, unitId: unit.id, categoryId: null, price: '100', minStock: '0', ageRestricted: false, isActive: true })
    const probe = await product('Зонд', 'PROBE1')
    const kymyz = await product('Қымыз', '4870007000019')
    const ayran = await product('Ayran', '4870008000018')
    await invokeOk(driver, 'receive_goods', {
      supplierId: null, notes: null,
      lines: [probe, kymyz, ayran].map((p) => ({ productId: p.id, quantity: '100', costPerUnit: '50' })),
    })
    // A name in each layout's own letters, by the keys a person presses for it there.
    const names = {
      kz: [['LFSH+AE10', 'AC02', 'AB04', 'AC02', 'AD10'], kymyz],
      ru: [['LFSH+AD10', 'AC07', 'AD06', 'AC09'], probe],
      us: [['LFSH+AC01', 'AD06', 'AD04', 'AC01', 'AB06'], ayran],
    }
    await reopenPos()
    try {
      for (const layout of ['kz', 'ru', 'us']) {
        // The window takes the new keymap with the next key it gets.
        setLayout(layout)
        await freshCart()
        await click(driver, SEARCH)
        // In the search field: an EAN-13, a Code 128 of capitals and digits, and one from the keypad.
        await scanPlaced(made.milk.barcode)
        await poll(async () => (await cartLines(driver)).length === 1, 5000, `the EAN-13 under ${layout}`)
        await scanPlaced('PROBE1')
        await poll(async () => (await cartLines(driver)).length === 2, 5000, `the Code 128 under ${layout}`).catch(async (e) => {
          throw new Error(`${e.message}: ${await pill(driver)}`)
        })
        await scanPlaced(made.kefir.barcode, { keypad: true })
        await poll(async () => (await cartLines(driver)).length === 3, 5000, `the keypad scan under ${layout}`)
        assert.equal(await valueOf(driver, SEARCH), '')
        // With nothing focused (a click on the cart's heading).
        await click(driver, '.cart-table__head, [data-pos="cart-head"], .cart-table thead')
        assert.equal(await activeIs('input, button'), false)
        await scanPlaced(made.bread.barcode)
        await poll(async () => (await cartLines(driver)).length === 4, 5000, `the scan with nothing focused under ${layout}`)
        // A quantity typed on the number row: 3.
        await click(driver, qtyField(made.milk))
        await typedPlaced(['HOME', 'LFSH+END', 'AE03', 'RTRN'])
        await poll(async () => (await cartLines(driver))[0]?.[1] === '3', 5000, `the typed quantity under ${layout}`)
        // F9, an amount typed on the number row and its Enter: the receipt, then a scan over it starts the
        // next cart wherever its focus is.
        await click(driver, SEARCH)
        await typedPlaced(['FK09'])
        await poll(() => activeIs(amountField()), 5000, 'the amount field')
        await typedPlaced(['AE05', 'AE10', 'AE10', 'AE10'])
        assert.equal(await valueOf(driver, amountField()), '5000')
        await typedPlaced(['RTRN'])
        await poll(() => shown(driver, '[data-receipt="total"]'), 10000, `the receipt under ${layout}`)
        await scanPlaced('PROBE1')
        await poll(async () => (await shown(driver, '[data-dialog="receipt"]')) === null, 5000, `the receipt closed by a scan under ${layout}`)
        await poll(async () => JSON.stringify(await cartLines(driver)) === JSON.stringify([[probe.name, '1']]), 5000, 'the next cart')
        // Over a panel: refused in words, nothing added.
        await click(driver, '[data-action="park"]')
        await poll(async () => (await cartLines(driver)).length === 0, 5000, 'the cart parked')
        await click(driver, '[data-action="open-parked"]')
        await poll(() => shown(driver, '[data-dialog="parked"]'), 5000, 'the parked carts')
        await scanPlaced(made.milk.barcode)
        await poll(async () => (await refusal()) === closeDialog, 5000, `the refusal under ${layout}`)
        assert.deepEqual(await cartLines(driver), [])
        await typedPlaced(['ESC'])
        await poll(async () => (await shown(driver, '[data-dialog="parked"]')) === null, 5000, 'the parked carts closed by Escape')
        // A name typed by hand keeps the layout's letters and finds its product.
        const [keys, named] = names[layout]
        await freshCart()
        await click(driver, SEARCH)
        await typedPlaced(keys)
        assert.equal(await valueOf(driver, SEARCH), named.name)
        await poll(() => driver.executeScript(`return [...document.querySelectorAll('[data-product]')].map((e) => e.textContent).join()`).then((t) => t.includes(named.name)), 5000, `${named.name} found`)
        await typedPlaced(['RTRN'])
        await poll(async () => JSON.stringify(await cartLines(driver)) === JSON.stringify([[named.name, '1']]), 5000, 'the product of the typed name')
        // On the login screen: a scan is refused in its words, a PIN on the number row logs in.
        await freshCart()
        await logout()
        await scanPlaced(made.milk.barcode)
        await poll(async () => (await refusal()) === catalogText('ru', 'auth.scanner_after_login'), 5000, `the refusal on the PIN stage under ${layout}`)
        await typedPlaced(['AE01', 'AE02', 'AE03', 'AE04', 'RTRN'])
        await poll(async () => (await hash()) === '#/pos', 10000, `logged in with a PIN typed under ${layout}`)
        await poll(() => driver.executeScript(`return !!document.querySelector('[data-product]')`), 20000, 'the sales screen drawn')
        // The back office's barcode fields: a product's barcode and a goods receipt's line.
        await driver.executeScript(`${APP}.$router.push('/inventory')`)
        await poll(() => driver.executeScript(`return !!document.querySelector('[data-test=new-product]')`), 10000, 'the inventory')
        await click(driver, '[data-test=new-product]')
        await click(driver, '[data-test=product-barcode]')
        await scanPlaced('PROBE2')
        assert.equal(await valueOf(driver, '[data-test=product-barcode]'), 'PROBE2')
        await leaveForm('[data-test=product-barcode]')
        await click(driver, '[data-test=new-receipt]')
        await click(driver, '[data-test=add-line]')
        await poll(() => activeIs('.pac-input'), 5000, 'the picker focused')
        await scanPlaced(made.milk.barcode)
        await poll(async () => (await valueOf(driver, '.pac-input')) === made.milk.name, 5000, `the line’s product chosen by a scan under ${layout}`)
        await leaveForm('[data-test=receipt-form]')
        await reopenPos()
      }
    } finally {
      setLayout('us')
    }
  })

  it('starts the next cart with a scan over the receipt wherever its focus is, after cash by Enter or F10, card, cash and card, and over a reprint, and never prints', async () => {
    await driver.executeScript(`window.__printed = 0; window.print = () => window.__printed++`)
    const card = await invokeOk(driver, 'create_payment_method', { name: 'Карта', isCash: false })
    await reopenPos()
    // A sale of the milk (450) by keyboard: F9 opens payment on the cash amount, then `keys` (amounts typed
    // by hand; the card's row, listed above the cash one, reached by Up to the cash row's head and Up again,
    // opened by Enter, and Tab to its amount); the receipt opens.
    async function sell(keys) {
      await freshCart()
      await scan(made.milk.barcode)
      await poll(async () => (await cartLines(driver)).length === 1, 5000, 'a line to sell').catch(async (e) => {
        throw new Error(`${e.message}: ${keys} ${await pill(driver)} | ${await shown(driver, '[data-pos="error"]')} | ${await driver.executeScript('return document.activeElement?.outerHTML?.slice(0, 120)')}`)
      })
      await press('F9')
      await poll(() => driver.executeScript(`return document.activeElement?.matches(arguments[0])`, amountField()), 5000, 'the amount field')
      for (const key of keys) await (/^[0-9]+$/.test(key) ? byHand(key) : press(key))
      await poll(() => shown(driver, '[data-receipt="total"]'), 10000, `the receipt after ${keys}`)
    }
    // [how it is paid, the payments stored by method, where the focus is when the scan comes: Tabs from
    // the receipt's card, and the element's hook]
    const receipt = '[data-dialog="receipt"]'
    const sales = [
      [['1000', 'Return'], [[cash.id, '450']], 0, receipt],
      [['1000', 'F10'], [[cash.id, '450']], 1, '[data-action="print-browser"]'],
      [['1000', 'Return'], [[cash.id, '450']], 2, '[data-action="print-escpos"]'],
      [['1000', 'F10'], [[cash.id, '450']], 3, '[data-action="receipt-close"]'],
      [['Up', 'Up', 'Return', 'Tab', '450', 'Return'], [[card.id, '450']], 0, receipt],
      [['200', 'Up', 'Up', 'Return', 'Tab', '250', 'F10'], [[card.id, '250'], [cash.id, '200']], 0, receipt],
    ]
    for (const [keys, payments, tabs, css] of sales) {
      await sell(keys)
      const detail = await newestSale(driver, await invokeOk(driver, 'list_shift_sales', { shiftId: shift.id }))
      assert.deepEqual(detail.payments.map((p) => [p.paymentMethodId, p.amount]).sort(), [...payments].sort(), `the payments of ${keys}`)
      if (tabs > 0) await xKeys(driver, [['key', '--delay', '80', ...Array(tabs).fill('Tab')]])
      assert.equal(await driver.executeScript(`return document.activeElement?.matches(arguments[0])`, css), true, `the focus on ${css}`)
      await scan(made.kefir.barcode)
      await poll(async () => (await shown(driver, receipt)) === null, 5000, `the receipt closed by a scan on ${css} after ${keys}`)
      await poll(async () => JSON.stringify(await cartLines(driver)) === JSON.stringify([[made.kefir.name, '1']]), 5000, 'the next cart')
    }
    // A receipt reprinted from the shift's history.
    await freshCart()
    const sold = (await invokeOk(driver, 'list_shift_sales', { shiftId: shift.id }))[0]
    await click(driver, '[data-tab="history"]')
    await click(driver, `[data-sale="${sold.id}"]`)
    await poll(() => shown(driver, '[data-action="reprint"]'), 5000, 'the sale’s detail')
    await click(driver, '[data-action="reprint"]')
    await poll(() => shown(driver, '[data-receipt="total"]'), 5000, 'the reprint')
    await scan(made.bread.barcode)
    await poll(async () => (await shown(driver, '[data-dialog="receipt"]')) === null, 5000, 'the reprint closed by a scan')
    await poll(async () => JSON.stringify(await cartLines(driver)) === JSON.stringify([[made.bread.name, '1']]), 5000, 'the cart with the scan')
    assert.equal(await driver.executeScript('return window.__printed'), 0)
  })

  it('keeps the cart’s lines in view with the total at 1100x700, with four payment methods and the error banner', async () => {
    // Besides the cash and the card the receipt test made.
    for (const name of ['Kaspi QR', 'Перевод']) await invokeOk(driver, 'create_payment_method', { name, isCash: false })
    await reopenPos()
    await freshCart()
    for (const product of [made.milk, made.kefir, made.bread]) await scan(product.barcode)
    await poll(async () => (await cartLines(driver)).length === 3, 5000, 'three lines')
    await driver.manage().window().setRect({ width: 1100, height: 700 })
    await press('F9')
    await poll(async () => driver.executeScript(`return document.activeElement?.matches(arguments[0])`, amountField()), 5000, 'the amount field')
    // Enter with nothing paid asks, and the banner says why not.
    await press('Return')
    await poll(() => shown(driver, '[data-pos="error"]'), 5000, 'the error banner')
    const inView = await driver.executeScript(`
      const box = (css) => document.querySelector(css).getBoundingClientRect();
      const body = box('.cart-table__body');
      const lines = [...document.querySelectorAll('[data-cart-line]')].map((l) => l.getBoundingClientRect());
      const total = box('[data-pos="grand-total"]');
      const panel = box('[data-pos="payment"]'), field = box(arguments[0]);
      return {
        methods: document.querySelectorAll('[data-payment="method"]').length,
        lines: lines.filter((l) => l.top >= body.top && l.bottom <= body.bottom + 1 && l.bottom <= innerHeight).length,
        total: total.top >= 0 && total.bottom <= innerHeight,
        field: field.top >= panel.top && field.bottom <= panel.bottom && field.bottom <= innerHeight,
      };`, amountField())
    await screenshot(driver, SUITE, 'payment-four-methods-banner-1100x700')
    assert.equal(inView.methods, 4)
    assert.ok(inView.lines >= 2, `lines in view: ${inView.lines}`)
    assert.equal(inView.total, true)
    assert.equal(inView.field, true, 'the open method\'s amount field in view')
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    await press('Escape')
  })
})
