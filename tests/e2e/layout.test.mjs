// Layout in the real window at 1280x800 and at the window's minimum of 1100x700, in ru, kk and en: the
// largest amounts a column is made for (9 999 999,99 ₸) stay inside their cells and line up at the right
// in the cart, the sale detail, the receipt and the report tables, while long names give way with an
// ellipsis. Screenshots of each screen at both sizes in the three languages.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { APP, invokeOk, makeDataFolder, poll, screenshot, seededOwner, startProgram, storeLogin } from './harness.mjs'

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

// In each size and language: `check` measures and asserts, then a screenshot `<name>-<size>-<locale>`.
async function everyWay(driver, name, check) {
  for (const size of SIZES) {
    await resize(driver, size)
    for (const locale of LOCALES) {
      await setLocale(driver, locale)
      await driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()))')
      await check(`${name} ${size.name} ${locale}`)
      await screenshot(driver, SUITE, `${name}-${size.name}-${locale}`)
    }
  }
  await setLocale(driver, 'ru')
  await resize(driver, SIZES[0])
}

describe('numbers fit their columns', () => {
  let folder
  let program
  let driver
  let owner
  let top
  let dozen
  let saleId

  before(async () => {
    folder = makeDataFolder()
    program = await startProgram(folder)
    driver = program.driver
    owner = await seededOwner(driver, PIN)
    const unit = await invokeOk(driver, 'create_unit', { name: 'шт' })
    const cash = await invokeOk(driver, 'create_payment_method', { name: 'Наличные', isCash: true })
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

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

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
      // The long name gives way (an ellipsis when it must) and keeps its full text on hover.
      assert.equal(await driver.executeScript(`return document.querySelector('.cart-row__name').title`), LONG_NAME)
    })
    await driver.executeScript(`${APP}.$pinia._s.get('cart').clearCart()`)
  })

  it('keeps the sale detail’s and the receipt’s amounts inside the dialog, aligned', async () => {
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
    await everyWay(driver, 'sale-detail', async (where) => {
      const found = await measure(
        driver,
        `() => [{
           name: 'amounts',
           cells: [...document.querySelectorAll('.sale-line__total, .sale-row > :last-child')],
           row: (cell) => cell.closest('.sale-dialog'),
         }]`,
      )
      assertFitted(found, where)
      assert.ok(found[0].cells.every((c) => LARGEST.test(c.text)), `${where}: ${found[0].cells.map((c) => c.text)}`)
    })
    await click(driver, '[data-action="reprint"]')
    await poll(() => present(driver, '[data-receipt="total"]'), 10000, 'the receipt')
    await everyWay(driver, 'receipt', async (where) => {
      const found = await measure(
        driver,
        `() => [{
           name: 'amounts',
           cells: [...document.querySelectorAll('[data-receipt] .receipt__row > :last-child')],
           row: (cell) => cell.closest('[data-receipt]'),
         }]`,
      )
      assertFitted(found, where)
      assert.ok(found[0].cells.every((c) => LARGEST.test(c.text)), `${where}: ${found[0].cells.map((c) => c.text)}`)
    })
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
})
