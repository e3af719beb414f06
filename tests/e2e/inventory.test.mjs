// The inventory screen in the real window: the product dialog keeps the back end's refusal, a goods
// receipt picked by barcode moves stock and the weighted average cost, a write-off above the stock is
// refused, Escape closes both forms (a picker's open list first), an inactive product shows its real
// stock, and a cashier sees only the receipt controls.
// Screenshots of the screen, both forms, both details and the product dialog in ru, kk and en.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { join } from 'node:path'
import { By, Key } from 'selenium-webdriver'
import { makeDataFolder, pageCall, poll, reloadPage, screenshot, startProgram } from './harness.mjs'

const SUITE = 'inventory'
// The picker's list that is shown (the closed ones stay in the page, hidden), as a page expression.
const OPEN_LIST = `[...document.querySelectorAll('.pac__list')].find((e) => getComputedStyle(e).display !== 'none')`
const APP = `document.getElementById('app').__vue_app__.config.globalProperties`

function sql(db, query) {
  return execFileSync('sqlite3', ['-readonly', '-batch', db, query]).toString().trim()
}

async function call(driver, name, args = {}) {
  const answer = await pageCall(driver, 'invoke', name, args)
  assert.equal(answer.ok, true, `${name}: ${JSON.stringify(answer)}`)
  return answer.value
}

// An exact decimal text as [coefficient, scale].
function dec(text) {
  const [whole, fraction = ''] = text.split('.')
  return [BigInt(whole + fraction), fraction.length]
}

// The weighted average after receiving q at cost c onto stock s at average a: (s·a + q·c) / (s + q)
// rounded to 4 places half to even, as ten-thousandths; with no stock before, the cost itself.
function averageAfter(s, a, q, c) {
  const [sv, ss] = dec(s)
  const [av, as] = dec(a)
  const [qv, qs] = dec(q)
  const [cv, cs] = dec(c)
  if (sv <= 0n) return (cv * 10n ** 8n) / 10n ** BigInt(cs) / 10n ** 4n
  const scale = 12
  const at = (v, sc) => v * 10n ** BigInt(scale - sc)
  const num = at(sv * av, ss + as) + at(qv * cv, qs + cs)
  const den = at(sv, ss) + at(qv, qs)
  // num / den is the average at scale 0; in ten-thousandths:
  const n = num * 10n ** 4n
  let quotient = n / den
  const twice = 2n * (n - quotient * den)
  if (twice > den || (twice === den && quotient % 2n === 1n)) quotient += 1n
  return quotient
}

const tenThousandths = (text) => {
  const [v, sc] = dec(text)
  return sc <= 4 ? v * 10n ** BigInt(4 - sc) : v / 10n ** BigInt(sc - 4)
}

describe('inventory screen', () => {
  let folder
  let program
  let driver
  let db
  let owner
  let unit
  let supplier
  const ids = {}

  const js = (script, ...args) => driver.executeScript(script, ...args)
  const find = (css) => driver.findElement(By.css(css))
  const shown = (css) => js(`return !!document.querySelector(arguments[0])`, css)
  const textOf = (css) => js(`return document.querySelector(arguments[0])?.textContent.trim() ?? null`, css)
  const cells = (id) =>
    js(
      `const r = document.querySelector('[data-product="' + arguments[0] + '"]');
       return r && { qty: r.querySelector('[data-col=qty]').textContent.trim(), avg: r.querySelector('[data-col=avg]').textContent.trim(),
                     status: r.querySelector('[data-col=status]').textContent.trim() }`,
      id,
    )
  const t = (key) => js(`return ${APP}.$t(arguments[0])`, key)
  const loaded = () => poll(() => js(`return !!document.querySelector('[data-test=products-table] table')`), 10000, 'the products table')

  // The page's own state for a logged-in user, as the login screen would leave it, from a fresh page.
  async function openAs(user) {
    await reloadPage(driver, { before: `location.hash = '#/auth'` })
    await js(`const g = ${APP}; g.$pinia._s.get('auth').setUser(arguments[0]); return g.$pinia._s.get('permissions').load()`, user)
    await js(`${APP}.$router.push('/inventory')`)
    await poll(() => js(`return location.hash === '#/inventory' && !!document.querySelector('[data-view=InventoryView]')`), 5000, '/inventory')
    await loaded()
  }

  async function refresh() {
    await find('[data-test=refresh]').click()
    await loaded()
  }

  async function choose(selectCss, text) {
    const option = await poll(
      () => js(`return [...document.querySelectorAll(arguments[0] + ' option')].findIndex((o) => o.textContent.trim() === arguments[1]) + 1`, selectCss, text),
      5000,
      `option ${text}`,
    )
    await find(`${selectCss} option:nth-child(${option})`).click()
  }

  async function setLocale(code) {
    await js(`${APP}.$i18n.locale = arguments[0]`, code)
  }

  before(async () => {
    folder = makeDataFolder()
    program = await startProgram(folder)
    driver = program.driver
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    db = join(folder.root, 'data', 'kz.varno.pos', 'varno.db')
    await poll(() => js(`return location.hash === '#/auth'`), 10000, 'the login route')
    const users = await call(driver, 'get_users')
    const seeded = users.find((u) => u.role === 'owner')
    owner = await call(driver, 'setup_initial_pin', { userId: seeded.id, newPin: '1234' })
    unit = await call(driver, 'create_unit', { name: 'коробка' })
    const category = await call(driver, 'create_category', { name: 'Молочные продукты' })
    supplier = await call(driver, 'create_supplier', { name: 'ТОО Сүт Өнімдері', phone: '+7 701 000 00 00' })
    const product = (name, barcode, extra = {}) =>
      call(driver, 'create_product', {
        name,
        barcode,
        unitId: unit.id,
        categoryId: category.id,
        price: '450',
        minStock: '5',
        ageRestricted: false,
        isActive: true,
        ...extra,
      })
    // The second barcode begins with the first, and a name contains it: Enter must still pick the first.
    ids.milk = (await product('Молоко 3,2% 1 л', '4870000000017')).id
    ids.kefir = (await product('Кефир 4870000000017 партия', '48700000000170')).id
    ids.inactive = (await product('Сметана снятая', '4870000000031')).id
    ids.low = (await product('Айран 0,5 л', '4870000000048', { minStock: '10' })).id
    await call(driver, 'receive_goods', {
      supplierId: supplier.id,
      notes: 'Первая поставка',
      lines: [
        { productId: ids.milk, quantity: '2', costPerUnit: '7.5' },
        { productId: ids.inactive, quantity: '4', costPerUnit: '300' },
        { productId: ids.low, quantity: '3', costPerUnit: '120' },
      ],
    })
    await call(driver, 'write_off', { reason: 'Истёк срок годности', lines: [{ productId: ids.low, quantity: '1' }] })
    await openAs(owner)
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

  it('keeps the product dialog open with the back end\'s message for a bad price', async () => {
    const before = sql(db, 'SELECT COUNT(*) FROM products')
    await find('[data-test=new-product]').click()
    await find('[data-test=product-name]').sendKeys('Творог 5%')
    await choose('[data-test=product-unit]', 'коробка')
    const price = await find('[data-test=product-price]')
    await price.clear()
    await price.sendKeys('двести')
    await find('[data-test=product-save]').click()
    const message = await poll(() => textOf('[data-test=product-dialog] [data-test=dialog-error]'), 5000, 'the refusal')
    assert.ok(message.length > 0)
    assert.equal(await js(`return document.querySelector('[data-test=product-name]').value`), 'Творог 5%')
    assert.equal(sql(db, 'SELECT COUNT(*) FROM products'), before)
    await screenshot(driver, SUITE, 'product-dialog-refused-ru')

    await price.clear()
    await price.sendKeys('780')
    await find('[data-test=product-save]').click()
    await poll(async () => !(await shown('[data-test=product-dialog]')), 5000, 'the dialog to close')
    assert.equal(await textOf('[data-test=success-banner]'), await t('common.success'))
    const created = sql(db, "SELECT id FROM products WHERE name = 'Творог 5%'")
    const last = await js(`const rows = document.querySelectorAll('[data-product]'); return rows[rows.length - 1].dataset.product`)
    assert.equal(last, created, 'a new product is shown last')
    assert.equal((await cells(created)).qty, '0,000')
  })

  it('receives goods picked by barcode: stock and average cost change after the success line', async () => {
    const stockBefore = (await cells(ids.milk)).qty
    assert.equal(stockBefore, '2,000')
    const avgBefore = sql(db, `SELECT avg_cost FROM products WHERE id = '${ids.milk}'`)
    await find('[data-test=new-receipt]').click()
    await poll(() => shown('[data-test=receipt-form]'), 5000, 'the receipt form')
    await choose('[data-test=receipt-supplier]', supplier.name)
    await find('[data-test=receipt-notes]').sendKeys('Вторая поставка')
    await find('[data-test=add-line]').click()
    // The new line's picker has the focus: a scanner types into it.
    await poll(() => js(`return document.activeElement?.classList.contains('pac-input')`), 5000, 'the picker focused')
    await driver.switchTo().activeElement().sendKeys('4870000000017', Key.ENTER)
    await poll(async () => (await js(`return document.querySelector('.pac-input').value`)) === 'Молоко 3,2% 1 л', 5000, 'the barcode chosen')
    // The pick hands the focus on to the line's quantity: what is typed next goes there.
    await poll(() => js(`return document.activeElement?.dataset.test === 'line-qty'`), 5000, 'the quantity focused')
    await driver.switchTo().activeElement().sendKeys('3')
    await find('[data-test=line-cost]').sendKeys('10')
    const value = (css) => js(`return document.querySelector(arguments[0]).value.replace(/[\u00a0\u202f]/g, ' ')`, css)
    // The sum, while not edited, is written as money; in the field it is the number to edit.
    assert.equal(await value('[data-test=line-total]'), '30,00 ₸')
    const total = await find('[data-test=line-total]')
    await total.click()
    assert.equal(await value('[data-test=line-total]'), '30,00')
    await js(`document.querySelector('[data-test=line-total]').select()`)
    await total.sendKeys('31')
    assert.equal(await value('[data-test=line-total]'), '31')
    assert.equal(await value('[data-test=line-cost]'), '10,3333')
    await find('[data-test=line-qty]').click()
    assert.equal(await value('[data-test=line-total]'), '31,00 ₸')
    await screenshot(driver, SUITE, 'receipt-form-ru')
    // The success line of the product saved before goes first: a text shown while a line shows goes with
    // that line's timer, maybe at once.
    await poll(async () => (await textOf('[data-test=success-banner]')) === null, 10000, 'the last success line to go')
    await find('[data-test=receipt-save]').click()
    const created = await t('inventory.receipt.created')
    await poll(async () => (await textOf('[data-test=success-banner]')) === created, 5000, 'the success line')
    await poll(async () => (await cells(ids.milk))?.qty === '5,000', 5000, 'the new stock in the table')

    const expected = averageAfter('2', avgBefore, '3', '10.3333')
    const stored = sql(db, `SELECT avg_cost FROM products WHERE id = '${ids.milk}'`)
    assert.equal(tenThousandths(stored), expected, `stored ${stored}`)
    assert.equal((await cells(ids.milk)).avg, `${(Number(expected) / 10000).toFixed(2).replace('.', ',')} ₸`)
    assert.equal(sql(db, `SELECT COUNT(*) FROM receipt_lines WHERE product_id = '${ids.milk}' AND cost_per_unit = '10.3333'`), '1')
  })

  it('refuses a write-off above the stock and keeps the form with its lines', async () => {
    await find('[data-test=new-writeoff]').click()
    await poll(() => shown('[data-test=writeoff-form]'), 5000, 'the write-off form')
    await find('[data-test=writeoff-reason]').sendKeys('Бой')
    await find('[data-test=add-line]').click()
    await poll(() => js(`return document.activeElement?.classList.contains('pac-input')`), 5000, 'the picker focused')
    await driver.switchTo().activeElement().sendKeys('4870000000017', Key.ENTER)
    await poll(() => js(`return document.querySelector('[data-test=line-stock]').textContent.trim() === '5'`), 5000, 'the stock hint')
    await find('[data-test=line-qty]').sendKeys('6')
    await find('[data-test=writeoff-save]').click()
    const message = await poll(() => textOf('[data-test=writeoff-form] [data-test=form-error]'), 5000, 'the refusal')
    assert.ok(message.length > 0)
    assert.equal(await js(`return document.querySelectorAll('[data-test=writeoff-line]').length`), 1)
    await screenshot(driver, SUITE, 'writeoff-refused-ru')
    assert.equal(await textOf('[data-test=writeoff-form] thead th:nth-child(3)'), await t('inventory.writeoff.stock'))
    // The form holds a typed line: its close icon asks, and "discard" closes it.
    await find('[data-test=writeoff-form] [data-test=dialog-close]').click()
    await poll(() => shown('[data-test=discard-dialog]'), 5000, 'the question')
    await find('[data-test=discard]').click()
    await poll(async () => !(await shown('[data-test=writeoff-form]')), 5000, 'the form discarded')
    assert.equal(await shown('[data-test=discard-dialog]'), false)
    assert.equal((await cells(ids.milk)).qty, '5,000')
    assert.equal(sql(db, "SELECT COUNT(*) FROM writeoffs WHERE reason = 'Бой'"), '0')
  })

  it('closes the receipt and write-off forms with Escape, the picker\'s open list first', async () => {
    for (const [button, form] of [['new-receipt', 'receipt-form'], ['new-writeoff', 'writeoff-form']]) {
      await find(`[data-test=${button}]`).click()
      await poll(() => shown(`[data-test=${form}]`), 5000, `the ${form}`)
      await find('[data-test=add-line]').click()
      await poll(() => js(`return document.activeElement?.classList.contains('pac-input')`), 5000, 'the picker focused')
      // Typing opens the picker's list; the first Escape closes only the list.
      await driver.switchTo().activeElement().sendKeys('Мол')
      const listShown = () => js(`const l = document.querySelector('.pac__list'); return !!l && getComputedStyle(l).display !== 'none'`)
      await poll(listShown, 5000, 'the picker list')
      await driver.switchTo().activeElement().sendKeys(Key.ESCAPE)
      await poll(async () => !(await listShown()), 5000, 'the list closed')
      assert.equal(await shown(`[data-test=${form}]`), true, `${form} still open`)
      // The next one closes the form, typed where the focus is.
      await driver.switchTo().activeElement().sendKeys(Key.ESCAPE)
      await poll(async () => !(await shown(`[data-test=${form}]`)), 5000, `the ${form} closed by Escape`)
      // And from a form whose focus is on nothing in particular.
      await find(`[data-test=${button}]`).click()
      await poll(() => shown(`[data-test=${form}]`), 5000, `the ${form}`)
      await js(`document.activeElement?.blur()`)
      await driver.actions().sendKeys(Key.ESCAPE).perform()
      await poll(async () => !(await shown(`[data-test=${form}]`)), 5000, `the ${form} closed by Escape on the page`)
    }
  })

  it('asks before a form holding something typed is closed by Escape, its close icon or its backdrop', async () => {
    const asking = () => shown('[data-test=discard-dialog]')
    const backdrop = async (form) => {
      // A press on the dimmed backdrop beside the form's card.
      const frame = await js(`return document.querySelector(arguments[0]).parentElement.getBoundingClientRect().toJSON()`, `[data-test=${form}]`)
      await driver.actions().move({ x: Math.round(frame.left + 8), y: Math.round(frame.top + 8) }).press().release().perform()
    }
    await find('[data-test=new-receipt]').click()
    await poll(() => shown('[data-test=receipt-form]'), 5000, 'the receipt form')
    await find('[data-test=add-line]').click()
    await poll(() => js(`return document.activeElement?.classList.contains('pac-input')`), 5000, 'the picker focused')
    await driver.switchTo().activeElement().sendKeys('4870000000017', Key.ENTER)
    await poll(() => js(`return document.activeElement?.dataset.test === 'line-qty'`), 5000, 'the quantity focused')
    await driver.switchTo().activeElement().sendKeys('2,5')
    // Escape asks; Escape on the question keeps editing, with the line and the focus where they were.
    await driver.switchTo().activeElement().sendKeys(Key.ESCAPE)
    await poll(asking, 5000, 'the question on Escape')
    assert.equal(await js(`return document.activeElement?.dataset.test`), 'keep-editing')
    for (const [width, height] of [[1280, 800], [1100, 700]]) {
      await driver.manage().window().setRect({ width, height })
      for (const locale of ['ru', 'kk', 'en']) {
        await setLocale(locale)
        assert.equal(await textOf('[data-test=discard-dialog] h2'), await t('common.discard_title'))
        await screenshot(driver, SUITE, `discard-${width}-${locale}`)
      }
    }
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    await setLocale('ru')
    await driver.actions().sendKeys(Key.ESCAPE).perform()
    await poll(async () => !(await asking()), 5000, 'the question gone on Escape')
    assert.equal(await shown('[data-test=receipt-form]'), true)
    assert.equal(await js(`return document.querySelector('[data-test=line-qty]').value`), '2,5')
    assert.equal(await js(`return document.activeElement?.dataset.test`), 'line-qty')
    // The close icon asks; "keep editing" keeps the form.
    await find('[data-test=receipt-form] [data-test=dialog-close]').click()
    await poll(asking, 5000, 'the question on the close icon')
    await find('[data-test=keep-editing]').click()
    await poll(async () => !(await asking()), 5000, 'the question gone')
    assert.equal(await shown('[data-test=receipt-form]'), true)
    // The backdrop asks; a press on the question's own backdrop keeps editing too.
    await backdrop('receipt-form')
    await poll(asking, 5000, 'the question on the backdrop')
    await backdrop('discard-dialog')
    await poll(async () => !(await asking()), 5000, 'the question gone by its backdrop')
    assert.equal(await js(`return document.querySelectorAll('[data-test=receipt-line]').length`), 1)
    // "Discard" closes it and nothing was stored.
    const receipts = sql(db, 'SELECT COUNT(*) FROM receipts')
    await driver.actions().sendKeys(Key.ESCAPE).perform()
    await poll(asking, 5000, 'the question')
    await find('[data-test=discard]').click()
    await poll(async () => !(await shown('[data-test=receipt-form]')), 5000, 'the receipt form discarded')
    assert.equal(sql(db, 'SELECT COUNT(*) FROM receipts'), receipts)

    // The product dialog: untouched, Escape closes it at once; with a name typed it asks.
    await find('[data-test=new-product]').click()
    await poll(() => shown('[data-test=product-dialog]'), 5000, 'the product dialog')
    await driver.actions().sendKeys(Key.ESCAPE).perform()
    await poll(async () => !(await shown('[data-test=product-dialog]')), 5000, 'the untouched dialog closed by Escape')
    assert.equal(await asking(), false)
    await find('[data-test=edit-product]').click()
    await poll(() => shown('[data-test=product-dialog]'), 5000, 'the product dialog')
    await find('[data-test=product-name]').sendKeys(' новый')
    await driver.switchTo().activeElement().sendKeys(Key.ESCAPE)
    await poll(asking, 5000, 'the question for the edited product')
    await screenshot(driver, SUITE, 'discard-product-ru')
    await driver.actions().sendKeys(Key.ESCAPE).perform()
    await poll(async () => !(await asking()), 5000, 'kept editing')
    assert.match(await js(`return document.querySelector('[data-test=product-name]').value`), / новый$/)
    await find('[data-test=product-dialog] [data-test=dialog-close]').click()
    await poll(asking, 5000, 'the question')
    await find('[data-test=discard]').click()
    await poll(async () => !(await shown('[data-test=product-dialog]')), 5000, 'the product dialog discarded')
  })

  it('shows an inactive product with its real stock', async () => {
    const p = await call(driver, 'get_product', { id: ids.inactive })
    await call(driver, 'update_product', {
      id: p.id,
      name: p.name,
      barcode: p.barcode,
      unitId: p.unit_id,
      categoryId: p.category_id,
      price: p.price,
      minStock: p.min_stock,
      ageRestricted: false,
      isActive: false,
    })
    await refresh()
    assert.deepEqual(await cells(ids.inactive), { qty: '4,000', avg: '300,00 ₸', status: await t('inventory.stock.statusLow') })
  })

  it('searches by name and barcode, in any case and with blanks around', async () => {
    const search = await find('[data-test=product-search]')
    await search.sendKeys('  КЕФИР ')
    const visible = () => js(`return [...document.querySelectorAll('[data-product]')].map((r) => r.dataset.product)`)
    assert.deepEqual(await visible(), [ids.kefir])
    await search.clear()
    await search.sendKeys('00000000170')
    assert.deepEqual(await visible(), [ids.kefir])
    await search.clear()
    await js(`const e = document.querySelector('[data-test=product-search]'); e.value = ''; e.dispatchEvent(new Event('input'))`)
  })

  for (const locale of ['ru', 'kk', 'en']) {
    it(`looks finished in every view (${locale})`, async () => {
      await setLocale(locale)
      await find('[data-tab=products]').click()
      await screenshot(driver, SUITE, `products-${locale}`)
      // 5 of 5, 4 of 5 (inactive), 2 of 10 and 0 of 5 are low; the new product's 0 of 0 is not counted.
      assert.equal(await textOf('[data-test=chip-low]'), `${await t('inventory.summary.lowStock')}: 4`)
      await find('[data-tab=receipts]').click()
      await poll(() => shown('[data-receipt]'), 5000, 'the receipts')
      assert.equal(await js(`return document.querySelectorAll('[data-receipt]').length`), 2)
      // The lines column counts each receipt's lines as the file holds them.
      const counted = await js(`return [...document.querySelectorAll('[data-receipt]')].map((r) => r.dataset.receipt + '|' + r.cells[3].textContent.trim())`)
      const stored = sql(db, `SELECT r.id || '|' || (SELECT COUNT(*) FROM receipt_lines rl WHERE rl.receipt_id = r.id) FROM receipts r`)
      assert.deepEqual([...counted].sort(), stored.split('\n').sort())
      assert.ok(counted.every((row) => !row.endsWith('|0') && !row.endsWith('|—')), counted.join(' '))
      await screenshot(driver, SUITE, `receipts-${locale}`)
      const { width, height } = await driver.manage().window().getRect()
      await driver.manage().window().setRect({ width: 1100, height: 700 })
      await screenshot(driver, SUITE, `receipts-1100-${locale}`)
      await driver.manage().window().setRect({ width, height })
      await find('[data-receipt] td').click()
      await poll(() => shown('[data-test=receipt-total]'), 5000, 'the receipt detail')
      // Money in the language's writing; the cost per unit with the digits it was stored with.
      const point = locale === 'en' ? '.' : ','
      assert.equal(await textOf('[data-test=receipt-total]'), `31${point}00 ₸`)
      assert.equal(await textOf('[data-test=receipt-detail] [data-col=cost]'), `10${point}3333`)
      await screenshot(driver, SUITE, `receipt-detail-${locale}`)
      await find('[data-test=receipt-detail] [data-test=dialog-close]').click()
      await find('[data-tab=writeoffs]').click()
      await find('[data-writeoff] td').click()
      await poll(() => shown('[data-test=writeoff-detail] dl'), 5000, 'the write-off detail')
      await screenshot(driver, SUITE, `writeoff-detail-${locale}`)
      await find('[data-test=writeoff-detail] [data-test=dialog-close]').click()
      await find('[data-tab=products]').click()

      await find('[data-test=new-receipt]').click()
      await find('[data-test=add-line]').click()
      await poll(() => shown('[data-test=receipt-line]'), 5000, 'a receipt line')
      await screenshot(driver, SUITE, `receipt-form-${locale}`)
      await find('[data-test=receipt-form] [data-test=dialog-close]').click()
      await find('[data-test=new-writeoff]').click()
      await find('[data-test=add-line]').click()
      await poll(() => shown('[data-test=writeoff-line]'), 5000, 'a write-off line')
      await screenshot(driver, SUITE, `writeoff-form-${locale}`)
      await find('[data-test=writeoff-form] [data-test=dialog-close]').click()
      await find('[data-test=edit-product]').click()
      await screenshot(driver, SUITE, `product-dialog-${locale}`)
      await find('[data-test=product-dialog] [data-test=dialog-close]').click()
      await find('[data-test=delete-product]').click()
      await screenshot(driver, SUITE, `delete-dialog-${locale}`)
      await find('[data-test=delete-dialog] [data-test=dialog-close]').click()
    })
  }

  it('takes a write-off of 2,5 typed with a decimal comma and shows weighed stock with its own decimals', async () => {
    await setLocale('ru')
    const kg = await call(driver, 'create_unit', { name: 'кг' })
    const cheese = await call(driver, 'create_product', {
      name: 'Сыр весовой', barcode: '2000000000015', unitId: kg.id, categoryId: null, price: '2400', minStock: '0', ageRestricted: false, isActive: true,
    })
    await call(driver, 'receive_goods', { supplierId: null, notes: null, lines: [{ productId: cheese.id, quantity: '3.875', costPerUnit: '1000' }] })
    await refresh()
    assert.equal((await cells(cheese.id)).qty, '3,875')
    await find('[data-test=new-writeoff]').click()
    await poll(() => shown('[data-test=writeoff-form]'), 5000, 'the write-off form')
    await find('[data-test=add-line]').click()
    await poll(() => js(`return document.activeElement?.classList.contains('pac-input')`), 5000, 'the picker focused')
    await driver.switchTo().activeElement().sendKeys('2000000000015', Key.ENTER)
    await poll(async () => (await textOf('[data-test=line-stock]')) === '3,875', 5000, 'the stock hint 3,875')
    await find('[data-test=line-qty]').sendKeys('2,5')
    assert.equal(await js(`return document.querySelector('[data-test=line-qty]').value`), '2,5')
    await screenshot(driver, SUITE, 'writeoff-comma-ru')
    for (const [locale, hint] of [['kk', '3,875'], ['en', '3.875']]) {
      await setLocale(locale)
      await poll(async () => (await textOf('[data-test=line-stock]')) === hint, 5000, `the stock hint ${hint} in ${locale}`)
      await screenshot(driver, SUITE, `writeoff-comma-${locale}`)
    }
    await setLocale('ru')
    await find('[data-test=writeoff-save]').click()
    await poll(async () => (await cells(cheese.id))?.qty === '1,375', 5000, 'the stock after the write-off')
    assert.equal(sql(db, `SELECT quantity FROM writeoff_lines WHERE product_id = '${cheese.id}'`), '2.5')
    const writeoff = sql(db, `SELECT writeoff_id FROM writeoff_lines WHERE product_id = '${cheese.id}'`)
    await find('[data-tab=writeoffs]').click()
    await poll(() => shown(`[data-writeoff="${writeoff}"]`), 5000, 'the write-off listed')
    await find(`[data-writeoff="${writeoff}"] td`).click()
    await poll(() => shown('[data-test=writeoff-detail] dl'), 5000, 'the write-off detail')
    assert.deepEqual(
      await js(`return [...document.querySelectorAll('[data-test=writeoff-detail] tbody td')].map((c) => c.textContent.trim())`),
      ['Сыр весовой', '2,5'],
    )
    await find('[data-test=writeoff-detail] [data-test=dialog-close]').click()
    await find('[data-tab=products]').click()
  })

  it('picks from a long catalog drawing only the entries in view: by the arrow keys, a click and typing', async () => {
    await setLocale('ru')
    for (let i = 0; i < 400; i++) {
      await call(driver, 'create_product', {
        name: `Печенье овсяное с изюмом, упаковка ${String(i).padStart(3, '0')}`,
        barcode: `46000000${String(i).padStart(5, '0')}`,
        unitId: unit.id, categoryId: null, price: '650', minStock: '0', ageRestricted: false, isActive: true,
      })
    }
    const active = (await call(driver, 'get_products')).filter((p) => p.is_active)
    await refresh()
    await find('[data-test=new-writeoff]').click()
    await poll(() => shown('[data-test=writeoff-form]'), 5000, 'the write-off form')
    await find('[data-test=add-line]').click()
    await poll(() => js(`return document.activeElement?.classList.contains('pac-input')`), 5000, 'the picker focused')
    const list = () =>
      js(`const l = ${OPEN_LIST};
          return l && { drawn: l.querySelectorAll('li').length, height: l.scrollHeight,
                        active: l.querySelector('.pac__item--active')?.dataset.index ?? null,
                        inView: (() => { const a = l.querySelector('.pac__item--active'); if (!a) return null;
                          const r = a.getBoundingClientRect(), v = l.getBoundingClientRect(); return r.top >= v.top - 1 && r.bottom <= v.bottom + 1 })() }`)
    const opened = await poll(() => list(), 5000, 'the open list')
    assert.ok(opened.drawn < 60, `${opened.drawn} entries drawn of ${active.length}`)
    assert.equal(opened.height, active.length * 34, 'the scroll bar is that of the whole list')
    const picker = driver.switchTo().activeElement()
    await picker.sendKeys(...Array(150).fill(Key.ARROW_DOWN))
    assert.deepEqual(await list().then((l) => [l.active, l.inView]), ['149', true])
    await screenshot(driver, SUITE, 'picker-long-ru')
    await picker.sendKeys(Key.ENTER)
    assert.equal(await js(`return document.querySelector('.pac-input').value`), active[149].name)
    const qtyFocused = (line) => js(`return document.querySelectorAll('[data-test=line-qty]')[arguments[0]] === document.activeElement`, line)
    await poll(() => qtyFocused(0), 5000, 'the first line\'s quantity focused after Enter')

    // A click on an entry drawn after the list was scrolled to its end.
    await find('[data-test=add-line]').click()
    await poll(() => js(`return document.querySelectorAll('.pac-input')[1] === document.activeElement`), 5000, 'the second picker focused')
    await js(`const l = ${OPEN_LIST}; l.scrollTop = l.scrollHeight`)
    const last = `[data-index="${active.length - 1}"]`
    await poll(() => shown(last), 5000, 'the last entry drawn')
    await find(last).click()
    assert.equal(await js(`return document.querySelectorAll('.pac-input')[1].value`), active[active.length - 1].name)
    await poll(() => qtyFocused(1), 5000, 'the second line\'s quantity focused after a click')

    // Typing filters the whole catalog, in its order; Enter on the only match chooses it.
    await find('[data-test=add-line]').click()
    await poll(() => js(`return document.querySelectorAll('.pac-input')[2] === document.activeElement`), 5000, 'the third picker focused')
    const third = driver.switchTo().activeElement()
    await third.sendKeys('упаковка 39')
    assert.deepEqual(
      await js(`return ${OPEN_LIST}?.querySelectorAll('li').length`),
      10,
    )
    await third.sendKeys('7', Key.ENTER)
    assert.equal(await js(`return document.querySelectorAll('.pac-input')[2].value`), 'Печенье овсяное с изюмом, упаковка 397')
    await find('[data-test=writeoff-form] [data-test=dialog-close]').click()
    await poll(() => shown('[data-test=discard-dialog]'), 5000, 'the question')
    await find('[data-test=discard]').click()
    await poll(async () => !(await shown('[data-test=writeoff-form]')), 5000, 'the form discarded')
  })

  it('gives a 40-character name its width at 1280x800 and 1100x700: whole or ellipsised with its title, nothing else cut', async () => {
    const name = 'Средство для мытья посуды Лимон 1,5 литр'
    assert.equal(name.length, 40)
    const pack = await call(driver, 'create_unit', { name: 'упаковка 10 шт' })
    const category = await call(driver, 'create_category', { name: 'Бытовая химия и хозяйственные товары' })
    const product = await call(driver, 'create_product', {
      name, barcode: '4870000000017123456789', unitId: pack.id, categoryId: category.id, price: '125000.5', minStock: '5', ageRestricted: false, isActive: true,
    })
    await call(driver, 'receive_goods', { supplierId: null, notes: null, lines: [{ productId: product.id, quantity: '1234.125', costPerUnit: '98765.4321' }] })
    await refresh()
    await js(`const e = document.querySelector('[data-test=product-search]'); e.value = arguments[0]; e.dispatchEvent(new Event('input'))`, name)
    await poll(() => shown(`[data-product="${product.id}"]`), 5000, 'the long product')
    // Every cell but the name's shows its content whole (no hidden width, no clamped line); the name is
    // whole or ends in an ellipsis with its full text as the title; the header is at the cells' size.
    const measure = () =>
      js(`const row = document.querySelector('[data-product="' + arguments[0] + '"]');
          const span = row.querySelector('[data-col=name] span');
          const cut = (e) => e.clientWidth > 0 && (e.scrollWidth > e.clientWidth || e.scrollHeight > e.clientHeight + 1);
          const others = [...row.querySelectorAll('td:not([data-col=name]), td:not([data-col=name]) *')];
          const heads = [...document.querySelectorAll('[data-test=products-table] thead th')];
          // A header may wrap between words only: nothing lets a word break inside (a word too long for
          // its column would overflow it instead, which the cut check below sees).
          const broken = heads.filter((th) => {
            const style = getComputedStyle(th);
            if (style.overflowWrap !== 'normal' || style.wordBreak !== 'normal' || style.hyphens === 'auto') return true;
            // Right-aligned text that overflows does so to the left, where no scroll width tells of it.
            const range = document.createRange();
            range.selectNodeContents(th);
            const text = range.getBoundingClientRect(), box = th.getBoundingClientRect();
            return text.width > 0 && (text.left < box.left - 0.5 || text.right > box.right + 0.5);
          }).map((th) => th.textContent.trim());
          return { text: span.textContent, title: span.title, width: span.clientWidth, broken,
                   whole: span.scrollWidth <= span.clientWidth, ellipsis: getComputedStyle(span).textOverflow === 'ellipsis',
                   cut: others.filter(cut).map((e) => e.textContent.trim()), height: row.getBoundingClientRect().height,
                   headCut: heads.filter(cut).map((e) => e.textContent.trim()),
                   headSize: Math.min(...heads.map((e) => parseFloat(getComputedStyle(e).fontSize))) }`, product.id)
    for (const [width, height] of [[1280, 800], [1100, 700]]) {
      await driver.manage().window().setRect({ width, height })
      for (const locale of ['ru', 'kk', 'en']) {
        await setLocale(locale)
        const m = await poll(async () => {
          const now = await measure()
          return now.text === name && now
        }, 5000, 'the row drawn')
        const where = `${width}x${height} ${locale}`
        assert.equal(m.title, name, where)
        assert.ok(m.whole || m.ellipsis, `${where}: the name is cut without an ellipsis`)
        assert.ok(m.width >= 120, `${where}: the name is ${m.width} px wide`)
        assert.deepEqual(m.cut, [], `${where}: cut cells`)
        assert.deepEqual(m.headCut, [], `${where}: cut headers`)
        assert.deepEqual(m.broken, [], `${where}: headers broken inside a word`)
        assert.ok(m.headSize >= 13, `${where}: the header is ${m.headSize} px`)
        assert.equal(m.height, 44, `${where}: the row height`)
        await screenshot(driver, SUITE, `products-long-${width}-${locale}`)
      }
    }
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    await setLocale('ru')
    await js(`const e = document.querySelector('[data-test=product-search]'); e.value = ''; e.dispatchEvent(new Event('input'))`)

    // In the receipt's picker the long name keeps at least half its entry, whole or ending in an ellipsis
    // with its full text as the tooltip; the unit and the barcode give way first.
    await refresh()
    await find('[data-test=new-receipt]').click()
    await poll(() => shown('[data-test=receipt-form]'), 5000, 'the receipt form')
    await find('[data-test=add-line]').click()
    await poll(() => js(`return document.activeElement?.classList.contains('pac-input')`), 5000, 'the picker focused')
    await driver.switchTo().activeElement().sendKeys('посуды')
    const entry = () =>
      js(`const l = ${OPEN_LIST}; const li = l?.querySelector('li'); if (!li) return null;
          const name = li.querySelector('.pac__name'), meta = li.querySelector('.pac__meta');
          const inner = li.clientWidth - parseFloat(getComputedStyle(li).paddingLeft) - parseFloat(getComputedStyle(li).paddingRight);
          return { name: name.textContent, title: name.title, share: name.getBoundingClientRect().width / inner,
                   nameWhole: name.scrollWidth <= name.clientWidth, nameEllipsis: getComputedStyle(name).textOverflow === 'ellipsis',
                   meta: meta.title, metaWidth: meta.getBoundingClientRect().width,
                   inside: name.getBoundingClientRect().right <= meta.getBoundingClientRect().left + 0.5 && meta.getBoundingClientRect().right <= li.getBoundingClientRect().right + 0.5 }`)
    for (const [width, height] of [[1280, 800], [1100, 700]]) {
      await driver.manage().window().setRect({ width, height })
      for (const locale of ['ru', 'kk', 'en']) {
        await setLocale(locale)
        const where = `${width}x${height} ${locale}`
        const e = await poll(() => entry(), 5000, `the picker entry (${where})`)
        assert.equal(e.name, name, where)
        assert.equal(e.title, name, where)
        assert.ok(e.nameWhole || e.nameEllipsis, `${where}: the name is cut without an ellipsis`)
        assert.ok(e.share >= 0.5, `${where}: the name has ${Math.round(e.share * 100)} % of the entry`)
        assert.equal(e.meta, 'упаковка 10 шт · 4870000000017123456789', where)
        assert.ok(e.inside, `${where}: name and meta overlap or overflow`)
        await screenshot(driver, SUITE, `picker-long-name-${width}-${locale}`)
      }
    }
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    await setLocale('ru')
    await driver.switchTo().activeElement().sendKeys(Key.ESCAPE)
    await driver.actions().sendKeys(Key.ESCAPE).perform()
    await poll(async () => !(await shown('[data-test=receipt-form]')), 5000, 'the receipt form closed')
  })

  it('shows a cashier with the inventory permission only the receipt controls', async () => {
    await setLocale('ru')
    const cashier = await call(driver, 'create_user', { callerId: owner.id, name: 'Айгерим', role: 'cashier', pin: '2222' })
    await call(driver, 'logout')
    const user = await call(driver, 'authenticate', { userId: cashier.id, pin: '2222' })
    await openAs(user)
    for (const css of ['[data-test=new-product]', '[data-test=edit-product]', '[data-test=delete-product]', '[data-test=new-writeoff]']) {
      assert.equal(await shown(css), false, css)
    }
    assert.equal(await shown('[data-test=new-receipt]'), true)
    assert.equal(await shown('[data-test=header-new-receipt]'), true)
    // At 1280 px the barcode and category are the name's second line: name, unit, price, stock, cost, status.
    assert.equal(await js(`return document.querySelectorAll('[data-test=products-table] thead th').length`), 6)
    await screenshot(driver, SUITE, 'cashier-ru')
    // The receipt works for the cashier too.
    await find('[data-test=new-receipt]').click()
    await poll(() => shown('[data-test=receipt-form]'), 5000, 'the receipt form')
    await find('[data-test=add-line]').click()
    await poll(() => js(`return document.activeElement?.classList.contains('pac-input')`), 5000, 'the picker focused')
    await driver.switchTo().activeElement().sendKeys('4870000000048', Key.ENTER)
    await find('[data-test=line-qty]').sendKeys('1,5')
    await find('[data-test=line-cost]').sendKeys('120')
    await find('[data-test=receipt-save]').click()
    await poll(async () => (await cells(ids.low))?.qty === '3,500', 5000, 'the cashier\'s receipt in the table')
  })
})
