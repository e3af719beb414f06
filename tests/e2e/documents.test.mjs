// The goods receipt and write-off forms worked from the keyboard in the real window: a receipt line keeps
// the cost or the total typed last when its quantity changes and the stored lines are what the lines
// showed; the footer's cancel asks like Escape before typed lines go, Tab from the last line reaches the
// add-line button and the save button before cancel; Enter in the last line's last field adds a line, 20
// of them, with the add-line button still in reach; the picker's open list follows its field; the
// products table's reorder badge beside the edit button.
// Screenshots of the forms with many lines and of the products table in ru, kk and en at both sizes.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { join } from 'node:path'
import { By, Key } from 'selenium-webdriver'
import { APP, catalogText, invokeOk, poll, screenshot, startShop, storeLogin } from './harness.mjs'

const SUITE = 'documents'
const OPEN_LIST = `[...document.querySelectorAll('.pac__list')].find((e) => getComputedStyle(e).display !== 'none')`
const SIZES = [[1280, 800], [1100, 700]]
const LOCALES = ['ru', 'kk', 'en']

function sql(db, query) {
  return execFileSync('sqlite3', ['-readonly', '-batch', db, query]).toString().trim()
}

describe('stock document forms', () => {
  let shop
  let driver
  let db
  const codes = ['4870000001001', '4870000001002', '4870000001003']
  const ids = {}

  const js = (script, ...args) => driver.executeScript(script, ...args)
  const find = (css) => driver.findElement(By.css(css))
  const shown = (css) => js(`return !!document.querySelector(arguments[0])`, css)
  const active = () => js(`return document.activeElement?.dataset.test ?? (document.activeElement?.classList.contains('pac-input') ? 'picker' : null)`)
  const typeHere = (...keys) => driver.switchTo().activeElement().sendKeys(...keys)
  // A field of the line `n` (from 1) as it reads on screen, with the money's narrow blanks as plain ones.
  const field = (n, test) =>
    js(`return document.querySelectorAll('[data-test=receipt-line]')[arguments[0] - 1].querySelector('[data-test=' + arguments[1] + ']').value.replace(/[\u00a0\u202f]/g, ' ')`, n, test)
  const lineField = (form, n, test) => find(`[data-test=${form}-line]:nth-child(${n}) [data-test=${test}]`)
  const setLocale = (code) => js(`${APP}.$i18n.locale = arguments[0]`, code)

  async function open(button, form) {
    await find(`[data-test=${button}]`).click()
    await poll(() => shown(`[data-test=${form}]`), 5000, `the ${form}`)
  }

  // Adds a line by the button and picks a product into it by its barcode, as a scanner would; the focus
  // is then on the line's quantity.
  async function lineWith(code) {
    await find('[data-test=add-line]').click()
    await poll(async () => (await active()) === 'picker', 5000, 'the new line\'s picker focused')
    await typeHere(code, Key.ENTER)
    await poll(async () => (await active()) === 'line-qty', 5000, 'the quantity focused')
  }

  async function discardForm(form) {
    await find(`[data-test=${form}] [data-test=dialog-cancel]`).click()
    await poll(() => shown('[data-test=discard-dialog]'), 5000, 'the question')
    await find('[data-test=discard]').click()
    await poll(async () => !(await shown(`[data-test=${form}]`)), 5000, `the ${form} discarded`)
  }

  before(async () => {
    shop = await startShop('1234')
    driver = shop.driver
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    db = join(shop.folder.root, 'data', 'kz.varno.pos', 'varno.db')
    const names = ['Сахар 1 кг', 'Мука высший сорт 2 кг', 'Рис круглый 1 кг']
    for (const [i, code] of codes.entries()) {
      const product = await invokeOk(driver, 'create_product', {
        name: names[i], barcode: code, unitId: shop.unit.id, categoryId: null, price: '900', minStock: '10', ageRestricted: false, isActive: true,
      })
      ids[code] = product.id
    }
    // Below its minimum, and in no form below: the reorder badge.
    ids.low = (await invokeOk(driver, 'create_product', {
      name: 'Соль йодированная 1 кг', barcode: null, unitId: shop.unit.id, categoryId: null, price: '150', minStock: '10', ageRestricted: false, isActive: true,
    })).id
    await invokeOk(driver, 'receive_goods', { supplierId: null, notes: null, lines: [{ productId: ids.low, quantity: '3', costPerUnit: '90' }] })
    await storeLogin(driver, shop.owner.id, '1234')
    await js(`${APP}.$router.push('/inventory')`)
    await poll(() => js(`return !!document.querySelector('[data-test=products-table] table')`), 10000, 'the products table')
  })

  after(async () => {
    await shop?.program.stop()
    shop?.folder.remove()
  })

  it('keeps the cost or total typed last when a line\'s quantity changes, and stores what the lines show', async () => {
    await open('new-receipt', 'receipt-form')
    // Line 1: the cost 850, then the quantity 12.
    await lineWith(codes[0])
    await lineField('receipt', 1, 'line-cost').sendKeys('850')
    await lineField('receipt', 1, 'line-qty').sendKeys('12')
    // Line 2: the quantity 3, the cost 850, then the quantity corrected to 3,5.
    await lineWith(codes[1])
    await typeHere('3')
    await lineField('receipt', 2, 'line-cost').sendKeys('850')
    assert.equal(await field(2, 'line-total'), '2 550,00 ₸')
    await lineField('receipt', 2, 'line-qty').sendKeys(',5')
    // Line 3: the quantity 4, the total 1000, then the quantity 8.
    await lineWith(codes[2])
    await typeHere('4')
    await lineField('receipt', 3, 'line-total').sendKeys('1000')
    assert.equal(await field(3, 'line-cost'), '250')
    await lineField('receipt', 3, 'line-qty').sendKeys(Key.BACK_SPACE, '8')
    const shownLines = []
    for (const n of [1, 2, 3]) shownLines.push([await field(n, 'line-qty'), await field(n, 'line-cost'), await field(n, 'line-total')])
    assert.deepEqual(shownLines, [
      ['12', '850', '10 200,00 ₸'],
      ['3,5', '850', '2 975,00 ₸'],
      ['8', '125', '1 000,00 ₸'],
    ])
    await screenshot(driver, SUITE, 'receipt-typed-last-ru')
    await find('[data-test=receipt-save]').click()
    await poll(async () => !(await shown('[data-test=receipt-form]')), 5000, 'the receipt saved')
    const stored = sql(db, `SELECT quantity || ' x ' || cost_per_unit FROM receipt_lines
                            WHERE receipt_id = (SELECT id FROM receipts ORDER BY rowid DESC LIMIT 1) ORDER BY rowid`)
    assert.deepEqual(stored.split('\n'), ['12 x 850', '3.5 x 850', '8 x 125'])
  })

  it('asks before the footer\'s cancel throws lines away, and tabs from the last line to add-line and save before cancel', async () => {
    for (const [button, form, last, save] of [
      ['new-receipt', 'receipt', 'line-total', 'receipt-save'],
      ['new-writeoff', 'writeoff', 'line-qty', 'writeoff-save'],
    ]) {
      // Untouched, cancel closes at once.
      await open(button, `${form}-form`)
      await find(`[data-test=${form}-form] [data-test=dialog-cancel]`).click()
      await poll(async () => !(await shown(`[data-test=${form}-form]`)), 5000, `the untouched ${form} closed`)
      assert.equal(await shown('[data-test=discard-dialog]'), false)

      await open(button, `${form}-form`)
      await lineWith(codes[1])
      await typeHere('2')
      await lineField(form, 1, last).click()
      const order = []
      for (let i = 0; i < 4; i++) {
        await typeHere(Key.TAB)
        order.push(await active())
      }
      assert.deepEqual(order, ['remove-line', 'add-line', save, 'dialog-cancel'], form)
      // Cancel asks; keeping the form keeps its line.
      await typeHere(Key.ENTER)
      await poll(() => shown('[data-test=discard-dialog]'), 5000, 'the question on cancel')
      await find('[data-test=keep-editing]').click()
      await poll(async () => !(await shown('[data-test=discard-dialog]')), 5000, 'kept editing')
      assert.equal(await js(`return document.querySelectorAll('[data-test=${form}-line]').length`), 1)
      await discardForm(`${form}-form`)
    }
    assert.equal(sql(db, 'SELECT COUNT(*) FROM writeoffs'), '0')
    assert.equal(sql(db, 'SELECT COUNT(*) FROM receipts'), '2')
  })

  it('adds 20 lines by Enter in the last field, names the key, keeps add-line in reach and its picker\'s list under its field', async () => {
    await driver.manage().window().setRect({ width: 1100, height: 700 })
    await open('new-receipt', 'receipt-form')
    await find('[data-test=add-line]').click()
    for (let n = 1; n <= 20; n++) {
      await poll(async () => (await active()) === 'picker', 5000, `line ${n}'s picker focused`)
      assert.equal(await js(`return document.querySelectorAll('[data-test=receipt-line]').length`), n)
      await typeHere(codes[n % 3], Key.ENTER)
      await poll(async () => (await active()) === 'line-qty', 5000, `line ${n}'s quantity focused`)
      await typeHere('1', Key.TAB, String(100 + n), Key.TAB)
      assert.equal(await active(), 'line-total')
      if (n < 20) await typeHere(Key.ENTER)
    }
    assert.equal(await field(20, 'line-total'), '120,00')
    // The add-line button is in view at the bottom of the form and takes a click.
    const inView = () =>
      js(`const b = document.querySelector('[data-test=add-line]').getBoundingClientRect();
          const body = document.querySelector('[data-test=receipt-form] .dialog-frame__body').getBoundingClientRect();
          return b.top >= body.top && b.bottom <= body.bottom + 0.5`)
    assert.equal(await inView(), true)
    for (const [width, height] of [SIZES[1], SIZES[0]]) {
      await driver.manage().window().setRect({ width, height })
      // A resized window keeps the body's scroll: the shots show its end.
      await js(`const b = document.querySelector('[data-test=receipt-form] .dialog-frame__body'); b.scrollTop = b.scrollHeight`)
      for (const locale of LOCALES) {
        await setLocale(locale)
        assert.equal(await js(`return document.querySelector('[data-test=add-line-key]').textContent.trim()`), catalogText(locale, 'inventory.addLineKey'))
        assert.equal(await inView(), true, `${width}x${height} ${locale}`)
        await screenshot(driver, SUITE, `receipt-20-lines-${width}-${locale}`)
      }
    }
    await driver.manage().window().setRect({ width: 1100, height: 700 })
    await setLocale('ru')
    await find('[data-test=add-line]').click()
    await poll(async () => (await active()) === 'picker', 5000, 'line 21\'s picker focused')
    assert.equal(await js(`return document.querySelectorAll('[data-test=receipt-line]').length`), 21)

    // The open list under its field, after the form scrolls and after the window is resized.
    await typeHere('1 кг')
    const gap = () =>
      js(`const l = ${OPEN_LIST}; if (!l) return null;
          const f = document.activeElement.getBoundingClientRect(), b = l.getBoundingClientRect();
          return Math.round(b.top - f.bottom) === 2 && Math.round(b.left - f.left) === 0 && Math.round(b.width - f.width) === 0`)
    await poll(gap, 5000, 'the list under its field')
    await js(`document.querySelector('[data-test=receipt-form] .dialog-frame__body').scrollTop -= 150`)
    await poll(gap, 5000, 'the list under its field after the form scrolled')
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    await poll(gap, 5000, 'the list under its field after the window was resized')
    await screenshot(driver, SUITE, 'picker-follows-1280-ru')
    await typeHere(Key.ESCAPE)
    await discardForm('receipt-form')
  })

  it('saves a receipt typed by keyboard that ends with the empty line Enter added, and shows a refused line in view, marked', async () => {
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    const picker = () => poll(async () => (await active()) === 'picker', 5000, 'a new line\'s picker focused')
    // One line typed from the keyboard alone; Enter in its sum adds the empty line the form ends with.
    await open('new-receipt', 'receipt-form')
    await find('[data-test=add-line]').click()
    await picker()
    await typeHere(codes[0], Key.ENTER)
    await poll(async () => (await active()) === 'line-qty', 5000, 'the quantity focused')
    await typeHere('2', Key.TAB, '300', Key.TAB, Key.ENTER)
    await picker()
    assert.equal(await js(`return document.querySelectorAll('[data-test=receipt-line]').length`), 2)
    for (let i = 0; i < 8 && (await active()) !== 'receipt-save'; i++) await typeHere(Key.TAB)
    assert.equal(await active(), 'receipt-save')
    await typeHere(Key.ENTER)
    await poll(async () => !(await shown('[data-test=receipt-form]')), 5000, 'the receipt saved')
    const lastLines = () => sql(db, `SELECT quantity || ' x ' || cost_per_unit FROM receipt_lines
                                    WHERE receipt_id = (SELECT id FROM receipts ORDER BY rowid DESC LIMIT 1) ORDER BY rowid`)
    assert.equal(lastLines(), '2 x 300')

    // A write-off likewise.
    await open('new-writeoff', 'writeoff-form')
    await find('[data-test=add-line]').click()
    await picker()
    await typeHere(codes[0], Key.ENTER)
    await poll(async () => (await active()) === 'line-qty', 5000, 'the write-off quantity focused')
    await typeHere('1', Key.ENTER)
    await picker()
    await find('[data-test=writeoff-save]').click()
    await poll(async () => !(await shown('[data-test=writeoff-form]')), 5000, 'the write-off saved')
    assert.equal(sql(db, `SELECT COUNT(*) || ':' || group_concat(quantity) FROM writeoff_lines`), '1:1')

    // A form whose only line is empty still has no lines to save.
    await open('new-writeoff', 'writeoff-form')
    await find('[data-test=add-line]').click()
    await picker()
    await find('[data-test=writeoff-save]').click()
    await poll(async () => (await js(`return document.querySelector('[data-test=writeoff-form] [data-test=form-error]')?.textContent.trim()`)) === catalogText('ru', 'inventory.errors.emptyLines'), 5000, 'the refusal of no lines')
    await find('[data-test=writeoff-form] [data-test=dialog-close]').click()
    await poll(async () => !(await shown('[data-test=writeoff-form]')), 5000, 'the empty write-off closed')

    // The back end's refusal of a long write-off, under its lines, is brought into the body's view.
    await open('new-writeoff', 'writeoff-form')
    await find('[data-test=add-line]').click()
    for (let n = 1; n <= 14; n++) {
      await picker()
      await typeHere(codes[n % 3], Key.ENTER)
      await poll(async () => (await active()) === 'line-qty', 5000, `write-off line ${n}'s quantity focused`)
      if (n < 14) await typeHere(n === 1 ? '999999' : '0,001', Key.ENTER)
      else await typeHere('0,001')
    }
    await js(`document.querySelector('[data-test=writeoff-form] .dialog-frame__body').scrollTop = 0`)
    await find('[data-test=writeoff-save]').click()
    const refusal = await poll(() => js(`const e = document.querySelector('[data-test=writeoff-form] [data-test=form-error]');
      if (!e) return null;
      const body = document.querySelector('[data-test=writeoff-form] .dialog-frame__body').getBoundingClientRect(), r = e.getBoundingClientRect();
      return { inside: r.top >= body.top - 0.5 && r.bottom <= body.bottom + 0.5 }`), 10000, 'the write-off refused')
    assert.deepEqual(refusal, { inside: true })
    await screenshot(driver, SUITE, 'writeoff-refused-1280-ru')
    await discardForm('writeoff-form')
    assert.equal(sql(db, 'SELECT COUNT(*) FROM writeoffs'), '1')

    // Fourteen lines; the first lacks its cost and the last its product. Each refusal stands under its
    // line, inside the dialog's body, with its field marked, however the body was scrolled.
    const box = (css) => `(() => { const r = document.querySelector('${css}').getBoundingClientRect(); return { top: r.top, bottom: r.bottom } })()`
    const inBody = () =>
      js(`const body = ${box('[data-test=receipt-form] .dialog-frame__body')};
          const line = ${box('[data-test=line-refusal]')};
          const marked = document.querySelector('[data-test=receipt-form] [aria-invalid=true]');
          const field = marked.getBoundingClientRect();
          return { text: document.querySelector('[data-test=line-refusal]').textContent.trim(), marked: marked.dataset.test ?? 'picker',
                   inside: line.top >= body.top - 0.5 && line.bottom <= body.bottom + 0.5 && field.top >= body.top - 0.5 && field.bottom <= body.bottom + 0.5 }`)
    for (const [width, height] of SIZES) {
      await driver.manage().window().setRect({ width, height })
      await open('new-receipt', 'receipt-form')
      await find('[data-test=add-line]').click()
      for (let n = 1; n <= 14; n++) {
        await picker()
        if (n < 14) {
          await typeHere(codes[n % 3], Key.ENTER)
          await poll(async () => (await active()) === 'line-qty', 5000, `line ${n}'s quantity focused`)
          await typeHere('1', Key.TAB, n === 1 ? '' : '50', Key.TAB, Key.ENTER)
        } else await typeHere(Key.TAB, '3')
      }
      await typeHere(Key.TAB, Key.TAB, Key.ENTER)
      await picker()
      assert.equal(await js(`return document.querySelectorAll('[data-test=receipt-line]').length`), 15)
      // Line 1 is far above the view when save is pressed.
      await find('[data-test=receipt-save]').click()
      let seen = await poll(async () => (await shown('[data-test=line-refusal]')) && inBody(), 5000, 'the refusal of line 1')
      assert.deepEqual(seen, { text: catalogText('ru', 'inventory.errors.negativeCost'), marked: 'line-cost', inside: true }, `${width}x${height}`)
      await screenshot(driver, SUITE, `receipt-refused-cost-${width}-ru`)
      await lineField('receipt', 1, 'line-cost').sendKeys('50')
      // Line 14 is under the footer when the body is scrolled to the top.
      await js(`document.querySelector('[data-test=receipt-form] .dialog-frame__body').scrollTop = 0`)
      await find('[data-test=receipt-save]').click()
      seen = await poll(async () => {
        const now = await inBody()
        return now.text === catalogText('ru', 'inventory.errors.selectProduct') && now
      }, 5000, 'the refusal of line 14')
      assert.deepEqual(seen, { text: catalogText('ru', 'inventory.errors.selectProduct'), marked: 'picker', inside: true }, `${width}x${height}`)
      for (const locale of LOCALES) {
        await setLocale(locale)
        assert.equal(await js(`return document.querySelector('[data-test=line-refusal]').textContent.trim()`), catalogText(locale, 'inventory.errors.selectProduct'))
        await screenshot(driver, SUITE, `receipt-refused-product-${width}-${locale}`)
      }
      await setLocale('ru')
      await discardForm('receipt-form')
    }
  })

  it('draws the reorder badge whole beside the edit button, the table keeping its columns', async () => {
    const measure = () =>
      js(`const row = document.querySelector('[data-product="' + arguments[0] + '"]');
          const badge = row.querySelector('[data-col=status]'), cell = badge.parentElement;
          const edit = row.querySelector('[data-test=edit-product]').getBoundingClientRect(), b = badge.getBoundingClientRect();
          return { text: badge.textContent.trim(), whole: badge.scrollWidth <= badge.clientWidth && cell.scrollWidth <= cell.clientWidth,
                   clear: b.right <= cell.getBoundingClientRect().right + 0.5 && b.right <= edit.left,
                   columns: document.querySelectorAll('[data-test=products-table] thead th').length }`, ids.low)
    for (const [[width, height], columns] of [[SIZES[0], 7], [SIZES[1], 5]]) {
      await driver.manage().window().setRect({ width, height })
      for (const locale of LOCALES) {
        await setLocale(locale)
        const where = `${width}x${height} ${locale}`
        const m = await poll(async () => {
          const now = await measure()
          return now.text === catalogText(locale, 'inventory.stock.statusLow') && now
        }, 5000, `the badge (${where})`)
        assert.ok(m.whole, `${where}: the badge is cut`)
        assert.ok(m.clear, `${where}: the badge runs under the edit button`)
        assert.equal(m.columns, columns, where)
        await screenshot(driver, SUITE, `products-badge-${width}-${locale}`)
      }
    }
    await setLocale('ru')
  })
})
