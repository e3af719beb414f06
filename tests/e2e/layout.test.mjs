// Layout in the real window at 1280x800 and at the window's minimum of 1100x700, in ru, kk and en: the
// largest amounts a column is made for (9 999 999,99 ₸) stay inside their cells and line up at the right
// in the cart, the sale detail, the receipt and the report tables, while long names give way with an
// ellipsis. The sales screen's header keeps every element inside the window and readable with a cashier's
// name of 40 characters, a parked cart, a success badge and the scanner's feedback. While paying with four
// methods and the error banner shown, the cart keeps its lines (the last one added, when they are many)
// and its total in view, and the open method's amount field too; the banner and a scan's refusal over a
// dialog, made in Russian, are written in the language switched to while they are shown. Screenshots of
// each screen at both sizes in the three languages.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { APP, catalogText, invokeOk, poll, screenshot, startShop, storeLogin } from './harness.mjs'
import { typed, xKeys } from './scan_shop.mjs'

const SUITE = 'layout'
const PIN = '1234'
const LOCALES = ['ru', 'kk', 'en']
const SIZES = [
  { name: '1280x800', width: 1280, height: 800 },
  { name: '1100x700', width: 1100, height: 700 },
]
const LONG_NAME = 'Кофе зерновой арабика Эфиопия Иргачеффе 1'

const setLocale = (driver, code) =>
  driver.executeScript(`localStorage.setItem('varno_locale', arguments[0]); ${APP}.$i18n.locale = arguments[0]`, code)
const click = async (driver, css) => (await driver.findElement({ css })).click()
const present = (driver, css) => driver.executeScript('return !!document.querySelector(arguments[0])', css)

// Sets the window's size and waits until the page has taken it (the minimum may hold it larger).
async function resize(driver, size) {
  await driver.manage().window().setRect({ width: size.width, height: size.height })
  await poll(
    () => driver.executeScript('return innerWidth === arguments[0] && innerHeight === arguments[1]', size.width, size.height),
    5000,
    `a ${size.name} page`,
  )
  // Two frames for the layout to settle.
  await driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()))')
}

// The payment panel's last method paid in full and completed into a refusal: the banner comes and takes
// its room above the panel, which then has two frames to settle.
async function payLastMethodIntoTheBanner(driver, what) {
  await click(driver, '[data-pos="payment"] > [data-method]:last-child .method__head')
  await click(driver, '[data-pos="payment"] > [data-method]:last-child [data-action="fill-total"]')
  await click(driver, '[data-action="complete"]')
  await poll(() => present(driver, '[data-pos="error"]'), 5000, what)
  await driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()))')
}

// Every group of money cells (a column of a table, or the amounts at the right of one dialog): each
// cell's text and whether it overflows its box or its row, and the right edge of its text. `groups` is
// page-side source of a function answering [{ name, cells: Element[], row: (cell) => Element }].
function measure(driver, groups) {
  return driver.executeScript(
    `const groups = (${groups})();
     return groups.map(({ name, cells, row }) => ({
       name,
       cells: cells.map((cell) => {
         const range = document.createRange();
         range.selectNodeContents(cell);
         const text = range.getBoundingClientRect();
         const box = cell.getBoundingClientRect();
         const outer = row(cell).getBoundingClientRect();
         return {
           text: cell.textContent.replace(/[\\s\\u00a0\\u202f]+/g, ' ').trim(),
           scrollWidth: cell.scrollWidth,
           clientWidth: cell.clientWidth,
           inside: box.left >= outer.left - 0.5 && box.right <= outer.right + 0.5 && text.right <= box.right + 0.5 && text.left >= box.left - 0.5,
           right: text.right,
         };
       }),
     }));`,
  )
}

// Every cell of every group fits and the cells of a group end at the same x; `where` names the screen.
function assertFitted(found, where, expectCells = true) {
  for (const group of found) {
    if (expectCells) assert.ok(group.cells.length > 0, `${where}: no cells in ${group.name}`)
    for (const cell of group.cells) {
      assert.ok(cell.scrollWidth <= cell.clientWidth, `${where}, ${group.name}: "${cell.text}" overflows (${cell.scrollWidth} > ${cell.clientWidth})`)
      assert.ok(cell.inside, `${where}, ${group.name}: "${cell.text}" leaves its cell or row`)
    }
    const rights = group.cells.map((c) => c.right)
    assert.ok(Math.max(...rights) - Math.min(...rights) <= 1, `${where}, ${group.name}: right edges ${rights.join(', ')}`)
  }
}

// The largest amount a column holds, as a text of every language ("9 999 999,99" or "9,999,999.99").
const LARGEST = /^9\D999\D999\D99( ₸)?$/

// In each size and language: `check(where, locale)` measures and asserts, then a screenshot
// `<name>-<size>-<locale>`.
async function everyWay(driver, name, check) {
  for (const size of SIZES) {
    await resize(driver, size)
    for (const locale of LOCALES) {
      await setLocale(driver, locale)
      await driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()))')
      await check(`${name} ${size.name} ${locale}`, locale)
      await screenshot(driver, SUITE, `${name}-${size.name}-${locale}`)
    }
  }
  await setLocale(driver, 'ru')
  await resize(driver, SIZES[0])
}

// A fresh program on a fresh folder with the least shop (owner with the PIN, unit, cash), logged out;
// `stop` ends and removes both.
async function freshShop() {
  const { folder, program, ...shop } = await startShop(PIN)
  return { ...shop, stop: async () => { await program.stop(); folder.remove() } }
}

describe('numbers fit their columns', () => {
  let shop
  let driver
  let owner
  let top
  let dozen
  let saleId

  before(async () => {
    shop = await freshShop()
    driver = shop.driver
    owner = shop.owner
    const { unit, cash } = shop
    const product = (name, price) =>
      invokeOk(driver, 'create_product', {
        name, barcode: null, unitId: unit.id, categoryId: null, price, minStock: '0', ageRestricted: false, isActive: true,
      })
    top = await product(LONG_NAME, '9999999.99')
    dozen = await product('Чай', '833333.33')
    // Kept in stock only: its cost and value are the stock report's largest figures.
    const stocked = await product('Сейф', '1')
    await invokeOk(driver, 'receive_goods', {
      supplierId: null,
      notes: null,
      lines: [
        { productId: top.id, quantity: '5', costPerUnit: '1' },
        { productId: dozen.id, quantity: '20', costPerUnit: '1' },
        { productId: stocked.id, quantity: '1', costPerUnit: '9999999.99' },
      ],
    })
    const shift = await invokeOk(driver, 'open_shift', { userId: owner.id })
    const sold = await invokeOk(driver, 'create_sale', {
      shiftId: shift.id,
      lines: [{ productId: top.id, quantity: '1', pricePerUnit: '9999999.99' }],
      payments: [{ paymentMethodId: cash.id, amount: '9999999.99', amountTendered: '9999999.99' }],
      allowNegativeStock: false,
    })
    saleId = sold.sale.id
    await storeLogin(driver, owner.id, PIN)
    await driver.executeScript(`${APP}.$router.push('/pos')`)
    await poll(() => present(driver, '[data-product]'), 20000, 'the sales screen')
  })

  after(() => shop?.stop())

  it('keeps the cart’s price and total columns whole and aligned', async () => {
    await driver.executeScript(
      `const cart = ${APP}.$pinia._s.get('cart'); cart.clearCart();
       for (const [p, quantity] of arguments[0]) cart.addItem({ productId: p.id, name: p.name, quantity, pricePerUnit: p.price })`,
      [[top, 1], [dozen, 12]],
    )
    await everyWay(driver, 'cart', async (where) => {
      const found = await measure(
        driver,
        `() => [2, 3].map((n) => ({
           name: 'column ' + n,
           cells: [...document.querySelectorAll('.cart-row--line')].map((row) => row.children[n]),
           row: (cell) => cell.parentElement,
         }))`,
      )
      assertFitted(found, where)
      assert.ok(LARGEST.test(found[0].cells[0].text) && LARGEST.test(found[1].cells[0].text), `${where}: ${found.map((g) => g.cells[0].text)}`)
      // The price is money as the line total is, with the currency sign.
      for (const group of found) for (const cell of group.cells) assert.match(cell.text, / ₸$/, `${where}: ${group.name} ${cell.text}`)
      // The long name gives way (an ellipsis when it must) and keeps its full text on hover.
      assert.equal(await driver.executeScript(`return document.querySelector('.cart-row__name').title`), LONG_NAME)
    })
    await driver.executeScript(`${APP}.$pinia._s.get('cart').clearCart()`)
    await invokeOk(driver, 'update_pos_settings', { blockZeroStock: false })
  })

  it('keeps the sale detail’s and the receipt’s amounts inside the dialog, aligned', async () => {
    // Every amount at the right of the dialog is the largest one, whole, inside the dialog and aligned.
    const dialogAmounts = (name, cellsCss, dialogCss) =>
      everyWay(driver, name, async (where) => {
        const found = await measure(
          driver,
          `() => [{ name: 'amounts', cells: [...document.querySelectorAll(${JSON.stringify(cellsCss)})], row: (cell) => cell.closest(${JSON.stringify(dialogCss)}) }]`,
        )
        assertFitted(found, where)
        assert.ok(found[0].cells.every((c) => LARGEST.test(c.text)), `${where}: ${found[0].cells.map((c) => c.text)}`)
      })
    await click(driver, '[data-tab="history"]')
    await poll(() => present(driver, `[data-sale="${saleId}"]`), 10000, 'the shift history')
    await everyWay(driver, 'shift-history', async (where) => {
      assertFitted(
        await measure(driver, `() => [{ name: 'totals', cells: [...document.querySelectorAll('.history-row__total')], row: (c) => c.parentElement }]`),
        where,
      )
    })
    await click(driver, `[data-sale="${saleId}"]`)
    await poll(() => present(driver, '[data-detail="total"]'), 10000, 'the sale detail')
    await dialogAmounts('sale-detail', '.sale-line__total, .sale-row > :last-child', '.sale-dialog')
    // A scan over the dialog, refused in Russian; its words stay while the screenshots are taken and
    // follow each language switched to, whole, above the dialog's card.
    await driver.executeScript(
      `window.__held = [];
       window.__setTimeout = window.setTimeout;
       window.setTimeout = (fn, ms, ...rest) => (ms === 2400 ? (window.__held.push(fn), 0) : window.__setTimeout(fn, ms, ...rest));`,
    )
    await xKeys(driver, typed('4870000000017', 5, true))
    await poll(() => present(driver, '[data-scan-refusal]'), 5000, 'the scan refused over the dialog')
    await everyWay(driver, 'scan-refused', async (where, locale) => {
      const refusal = await driver.executeScript(
        `const words = document.querySelector('[data-scan-refusal]');
         const r = words.getBoundingClientRect(), card = document.querySelector('.sale-dialog').getBoundingClientRect();
         return { text: words.textContent.trim(), whole: words.scrollWidth <= words.clientWidth && r.left >= 0 && r.right <= innerWidth,
                  apart: r.bottom <= card.top + 0.5 };`,
      )
      assert.equal(refusal.text, catalogText(locale, 'pos.scanner.close_dialog'), where)
      assert.ok(refusal.whole && refusal.apart, `${where}: ${JSON.stringify(refusal)}`)
    })
    await driver.executeScript(`window.setTimeout = window.__setTimeout; for (const fn of window.__held) fn()`)
    await click(driver, '[data-action="reprint"]')
    await poll(() => present(driver, '[data-receipt="total"]'), 10000, 'the receipt')
    await dialogAmounts('receipt', '[data-receipt] .receipt__row > :last-child', '[data-receipt]')
    await click(driver, '[data-action="receipt-close"]')
  })

  it('keeps every money column of the report tables whole and aligned', async () => {
    await driver.executeScript(`${APP}.$router.push('/reports')`)
    await poll(() => present(driver, '[data-preset="today"]'), 20000, 'the reports screen')
    await click(driver, '[data-preset="today"]')
    const tables = `() => [...document.querySelectorAll('.report-table')].flatMap((table, t) => {
        const rows = [...table.querySelectorAll('tbody tr:not([data-row-pad])')];
        const columns = [...table.querySelectorAll('thead th')].map((th, i) => th.classList.contains('report-table__num') ? i : -1).filter((i) => i >= 0);
        return columns.map((i) => ({ name: 'table ' + t + ' column ' + i, cells: rows.map((r) => r.children[i]), row: (cell) => cell.parentElement }));
      })`
    const wholeTables = (where) =>
      driver.executeScript(
        `return [...document.querySelectorAll('.report-panel__scroll')].every((s) => s.scrollWidth <= s.clientWidth)`,
      ).then((fits) => assert.ok(fits, `${where}: a table scrolls sideways`))
    for (const [tab, ready] of [
      ['revenue', `tr[data-product="${top.id}"]`],
      ['stock', 'tr[data-status]'],
      ['history', `tr[data-sale="${saleId}"]`],
    ]) {
      await click(driver, `[data-tab="${tab}"]`)
      await poll(() => present(driver, ready), 15000, `the ${tab} tab's rows`)
      await everyWay(driver, `reports-${tab}`, async (where) => {
        // The tables into view, for the screenshot.
        await driver.executeScript(`document.querySelector('.report-table').closest('.report-panel').scrollIntoView({ block: 'start' })`)
        const found = await measure(driver, tables)
        assert.ok(found.length > 0, `${where}: no money columns`)
        assertFitted(found, where)
        assert.ok(found.some((g) => g.cells.some((c) => LARGEST.test(c.text))), `${where}: the largest amount is not shown`)
        await wholeTables(where)
      })
    }
  })

  it('keeps the cart’s lines and its total in view while paying with four methods and the error banner', async () => {
    const { unit } = shop
    for (const name of ['Kaspi QR', 'Банковская карта', 'Halyk QR']) await invokeOk(driver, 'create_payment_method', { name, isCash: false })
    // Goods never received, sold while the shop refuses to sell what it lacks: completing the sale shows
    // the banner.
    await invokeOk(driver, 'update_pos_settings', { blockZeroStock: true })
    const goods = []
    for (let i = 1; i <= 8; i++)
      goods.push(
        await invokeOk(driver, 'create_product', {
          name: `Товар ${i}`, barcode: null, unitId: unit.id, categoryId: null, price: '100', minStock: '0', ageRestricted: false, isActive: true,
        }),
      )
    await driver.executeScript(`${APP}.$router.push('/inventory')`)
    await poll(() => present(driver, '[data-test=new-product]'), 20000, 'the inventory screen')
    await driver.executeScript(`${APP}.$router.push('/pos')`)
    await poll(() => present(driver, '[data-product]'), 20000, 'the sales screen')
    // Each of `css` lies wholly inside the window and inside every box around it that clips or scrolls.
    const inView = (css) =>
      driver.executeScript(
        `return [...document.querySelectorAll(arguments[0])].map((e) => {
           const r = e.getBoundingClientRect();
           if (r.height === 0 || r.top < 0 || r.bottom > innerHeight) return false;
           for (let p = e.parentElement; p; p = p.parentElement)
             if (getComputedStyle(p).overflowY !== 'visible') {
               const b = p.getBoundingClientRect();
               if (r.top < b.top - 0.5 || r.bottom > b.bottom + 0.5) return false;
             }
           return true;
         })`,
        css,
      )
    for (const count of [3, 8]) {
      await driver.executeScript(
        `const cart = ${APP}.$pinia._s.get('cart'); cart.clearCart();
         for (const p of arguments[0]) cart.addItem({ productId: p.id, name: p.name, quantity: 1, pricePerUnit: p.price })`,
        goods.slice(0, count),
      )
      // Paying: every method's row shown, the first one open with the total in it, and the banner that
      // completing then shows.
      await click(driver, '[data-action="pay"]')
      await poll(() => driver.executeScript(`return document.querySelectorAll('[data-method]').length === 4`), 5000, 'four methods')
      await click(driver, '[data-method] .method__head')
      await click(driver, '[data-action="fill-total"]')
      await click(driver, '[data-action="complete"]')
      await poll(() => present(driver, '[data-pos="error"]'), 5000, 'the error banner')
      await everyWay(driver, `payment-${count}-lines`, async (where, locale) => {
        const lines = await inView('.cart-row--line')
        const seen = count === 3 ? lines : lines.slice(-1)
        assert.ok(seen.length > 0 && seen.every(Boolean), `${where}: the lines in view ${JSON.stringify(lines)}`)
        assert.deepEqual(await inView('[data-pos="grand-total"]'), [true], `${where}: the total in view`)
        assert.deepEqual(await inView('[data-pos="error"]'), [true], `${where}: the banner in view`)
        assert.deepEqual(await inView('[data-payment="amount"], [data-method] [data-action="fill-total"]'), [true, true], `${where}: the open method's field in view`)
        // Made in Russian when completing was refused, written in the language of the moment.
        const banner = await driver.executeScript(`return document.querySelector('[data-pos="error"] .error-banner__text').textContent.trim()`)
        assert.equal(banner, catalogText(locale, 'pos.errors.out_of_stock', { name: goods[0].name }), where)
      })
      // The last method, below the panel's fold, paid in full before the banner comes: its field stays
      // whole in the panel's view once the banner takes its room.
      await resize(driver, SIZES[1])
      await click(driver, '[data-action="clear-error"]')
      await payLastMethodIntoTheBanner(driver, 'the error banner again')
      assert.deepEqual(await inView('[data-payment="amount"], [data-method] [data-action="fill-total"]'), [true, true], `${count} lines: the last method's field in view`)
      await screenshot(driver, SUITE, `payment-${count}-lines-last-method-1100x700`)
      await resize(driver, SIZES[0])
      await click(driver, '[data-action="cancel-payment"]')
    }
    // An age-restricted line adds the cart's alert above the summary, which leaves the panel lower than
    // an open row at 1100x700: the field and its button still come whole into view, the lines and the
    // total staying in view too.
    const beer = await invokeOk(driver, 'create_product', {
      name: 'Пиво', barcode: null, unitId: unit.id, categoryId: null, price: '100', minStock: '0', ageRestricted: true, isActive: true,
    })
    await driver.executeScript(`${APP}.$router.push('/inventory')`)
    await poll(() => present(driver, '[data-test=new-product]'), 20000, 'the inventory screen')
    await driver.executeScript(`${APP}.$router.push('/pos')`)
    await poll(() => present(driver, '[data-product]'), 20000, 'the sales screen')
    await driver.executeScript(
      `const cart = ${APP}.$pinia._s.get('cart'); cart.clearCart();
       for (const p of arguments[0]) cart.addItem({ productId: p.id, name: p.name, quantity: 1, pricePerUnit: p.price })`,
      [goods[0], goods[1], beer],
    )
    await resize(driver, SIZES[1])
    await poll(() => present(driver, '[data-pos="age-alert"]'), 5000, 'the age alert')
    await click(driver, '[data-action="pay"]')
    await payLastMethodIntoTheBanner(driver, 'the error banner')
    await screenshot(driver, SUITE, 'payment-age-alert-1100x700')
    assert.deepEqual(await inView('[data-payment="amount"], [data-method] [data-action="fill-total"]'), [true, true], 'the field in view under the age alert')
    assert.deepEqual(await inView('.cart-row--line, [data-pos="grand-total"]'), [true, true, true, true], 'the lines and the total in view under the age alert')
    await resize(driver, SIZES[0])
    await click(driver, '[data-action="cancel-payment"]')
    await driver.executeScript(`${APP}.$pinia._s.get('cart').clearCart()`)
  })
})

describe('the sales screen’s header', () => {
  // A cashier's name of 40 characters, and a product whose name fills the scanner's feedback.
  const CASHIER = 'Абдикаримова-Жумабекова Айгерим Нурлановна'.slice(0, 40)
  const BARCODE = '4870000000017'
  let shop
  let driver

  before(async () => {
    shop = await freshShop()
    driver = shop.driver
    const { owner, unit } = shop
    const cashier = await invokeOk(driver, 'create_user', { callerId: owner.id, name: CASHIER, role: 'cashier', pin: '2468' })
    const product = await invokeOk(driver, 'create_product', {
      name: LONG_NAME, barcode: BARCODE, unitId: unit.id, categoryId: null, price: '2500', minStock: '0', ageRestricted: false, isActive: true,
    })
    await invokeOk(driver, 'receive_goods', { supplierId: null, notes: null, lines: [{ productId: product.id, quantity: '1000', costPerUnit: '1' }] })
    await storeLogin(driver, cashier.id, '2468')
    const shift = await invokeOk(driver, 'open_shift', { userId: cashier.id })
    await driver.executeScript(`${APP}.$pinia._s.get('shift').setShift(arguments[0])`, shift)
    await driver.executeScript(`${APP}.$router.push('/pos')`)
    await poll(() => present(driver, '[data-product]'), 20000, 'the sales screen')
    // The success badge (3000 ms) and the scanner's feedback (2400 ms) clear themselves; their timers wait
    // while the screenshots are taken.
    await driver.executeScript(
      `window.__held = [];
       const set = window.setTimeout.bind(window);
       window.__setTimeout = set;
       window.setTimeout = (fn, ms, ...rest) => ([3000, 2400].includes(ms) ? (window.__held.push(fn), 0) : set(fn, ms, ...rest));`,
    )
    // A parked cart, and the success badge that parking it shows.
    await driver.executeScript(
      `${APP}.$pinia._s.get('cart').addItem({ productId: arguments[0].id, name: arguments[0].name, quantity: 1, pricePerUnit: arguments[0].price })`,
      product,
    )
    await click(driver, '[data-action="park"]')
    await poll(() => present(driver, '[data-action="open-parked"]') && present(driver, '[data-pos="success"]'), 10000, 'the parked cart and the badge')
  })

  after(() => shop?.stop())

  it('keeps every element readable and inside the window, in every size and language', async () => {
    await everyWay(driver, 'pos-header', async (where) => {
      // A scan in this language, so the scanner shows its feedback with the long name.
      await driver.executeScript(`document.activeElement?.blur()`)
      await driver.executeAsyncScript(
        `const [keys, done] = arguments;
         for (const key of keys) document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
         done();`,
        [...BARCODE, 'Enter'],
      )
      await poll(() => present(driver, '.scanner-pill--success'), 5000, `${where}: the scanner's feedback`)
      const parts = await driver.executeScript(
        `const header = document.querySelector('.pos-header').getBoundingClientRect();
         const named = {
           tabs: '.pos-tabs', parked: '[data-action="open-parked"]', success: '[data-pos="success"]',
           scanner: '[data-pos="scanner"]', shift: '.shift-info__shift', cashier: '.shift-info__user', clock: '.shift-info__clock',
         };
         return Object.entries(named).map(([name, css]) => {
           const e = document.querySelector(css);
           if (!e) return { name, missing: true };
           const r = e.getBoundingClientRect();
           const cut = [e, ...e.querySelectorAll('*')].filter((x) => x.scrollWidth > x.clientWidth + 0.5)
             .map((x) => ({ text: x.textContent.trim(), title: x.closest('[title]')?.title ?? '' }));
           return { name, left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width,
             inWindow: r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight,
             inHeader: r.left >= header.left - 0.5 && r.right <= header.right + 0.5 && r.top >= header.top - 0.5 && r.bottom <= header.bottom + 0.5,
             cut, text: e.textContent.replace(/\\s+/g, ' ').trim(), title: e.title };
         });`,
      )
      for (const part of parts) {
        assert.ok(!part.missing, `${where}: ${part.name} is not shown`)
        assert.ok(part.inWindow && part.inHeader, `${where}: ${part.name} leaves the window or the header`)
      }
      const by = Object.fromEntries(parts.map((p) => [p.name, p]))
      // Only the scanner's feedback and the cashier's name may be shortened, with their full text on hover.
      for (const part of parts) {
        const allowed = part.name === 'scanner' || part.name === 'cashier'
        assert.ok(allowed || part.cut.length === 0, `${where}: ${part.name} is cut: ${JSON.stringify(part.cut)}`)
        for (const cut of part.cut) assert.ok(cut.title.includes(cut.text.replace(/…$/, '')), `${where}: ${part.name} is cut without its text on hover`)
      }
      assert.equal(by.cashier.title, CASHIER)
      // Readable: the scanner shows words, not an icon; the name shows at least its first word; the clock its time.
      assert.ok(by.scanner.width >= 150, `${where}: scanner ${by.scanner.width} px`)
      assert.ok(by.cashier.width >= 120, `${where}: cashier ${by.cashier.width} px`)
      assert.match(by.clock.text, /^\d\d:\d\d$/)
      // No two elements overlap.
      for (const a of parts)
        for (const b of parts)
          if (a.name < b.name)
            assert.ok(a.right <= b.left + 0.5 || b.right <= a.left + 0.5 || a.bottom <= b.top + 0.5 || b.bottom <= a.top + 0.5, `${where}: ${a.name} overlaps ${b.name}`)
    })
    await driver.executeScript(`window.setTimeout = window.__setTimeout; for (const fn of window.__held) fn()`)
  })
})
