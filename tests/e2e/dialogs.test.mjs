// Every dialog of the program in turn, in the real window with real key events, on each screen that opens
// one (sales, inventory, reports, settings; the login screen opens none, and the dialogs that follow a
// login are the first here): the focus goes into it when it opens (its first field, its primary button,
// or in a question that deletes, refunds, cancels a sale, closes a shift or discards the button that
// keeps), 20 Tabs and 5 Shift+Tabs never leave it nor reach anything hidden, Escape closes it (or asks,
// for a form holding something typed), and the focus comes back where it was. Enter does what the
// dialog's button does: on the age warning, in the product dialog's last field, on the shift dialog's
// focused button, and Enter in the history's amount filters loads. In each question that cannot be undone
// (the return, the shift close, the storno, the deletes, the discard, a parked cart over the cart) an X
// server's Enter the moment it opens changes nothing in the database file and closes that question
// alone, and so do a held Enter and a held Escape (the X server repeating them), in the back office too,
// where no layer is open once the question closes. The messages that replaced the web view's script
// dialogs (a parked cart over the cart, the receipt printer's) are the program's own. A journal's rows are reached by Tab and
// open with Enter. With the dialogs closed, 40 Tabs on each screen reach nothing hidden. Screenshots of
// each dialog at 1280x800 and 1100x700, and of the dialogs whose frame changed in ru, kk and en.
import { createHash } from 'node:crypto'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { Key } from 'selenium-webdriver'
import { APP, invokeOk, makeDataFolder, poll, reloadPage, screenshot, seededOwner, startProgram, storeLogin } from './harness.mjs'
import { xKeys } from './scan_shop.mjs'

const SUITE = 'dialogs'
const PIN = '1234'
const TABS = 20
const BACK_TABS = 5
const SIZES = [
  [1280, 800],
  [1100, 700],
]

describe('every dialog takes the focus and keeps it', () => {
  let folder
  let program
  let driver
  let owner
  const made = {}

  const js = (script, ...args) => driver.executeScript(script, ...args)
  const present = (css) => js('return !!document.querySelector(arguments[0])', css)
  const waitFor = (css, what = css) => poll(() => present(css), 10000, what)
  const waitGone = (css, what = css) => poll(async () => !(await present(css)), 10000, `${what} to close`)
  const keys = (...sequence) => driver.actions().sendKeys(...sequence).perform()
  // Real X key events into whatever has the focus as the program left it: one press, or a key held down
  // long enough for the X server to repeat it (it starts after 660 ms, then every 40 ms), then let go.
  const xPress = (key) => xKeys(driver, [['key', key]], 1)
  async function xHold(key) {
    await xKeys(driver, [['keydown', key], ['sleep', '0.9'], ['keyup', key]], 1)
    const repeats = await js(`return window.__keyTimes.length`)
    assert.ok(repeats >= 3, `the X server repeats a held ${key}: ${repeats} keydowns`)
  }
  // The database file's bytes, to show that a key changed nothing in it.
  const fileDigest = () => createHash('sha256').update(readFileSync(join(folder.root, 'data', 'kz.varno.pos', 'varno.db'))).digest('hex')
  // A moment for a key's outcome (a dialog opened again by a repeat) to show.
  const settled = () => new Promise((resolve) => setTimeout(resolve, 400))
  // The focus on `css`, where the program put it.
  const focusOn = (css, what = css) =>
    poll(() => js('return document.activeElement === document.querySelector(arguments[0])', css), 5000, `the focus on ${what}`).catch(async (e) => {
      throw new Error(`${e.message}: ${await focusNow()}`)
    })

  // A question whose answer cannot be undone, opened by `open`: one Enter the moment it shows, then a
  // held Enter and a held Escape, each on the question opened anew, change nothing in the database file, and
  // each closes the question alone (`under`, what is beneath it, stays).
  async function nothingOneKeyAway(name, { open, dialog, keep, under = null }) {
    const digest = fileDigest()
    const presses = [['one Enter', () => xPress('Return')], ...['Return', 'Escape'].map((key) => [`a held ${key}`, () => xHold(key)])]
    for (const [how, press] of presses) {
      await open()
      await waitFor(dialog, `the ${name} question`)
      await press()
      await waitGone(dialog, `the ${name} question, after ${how}`)
      await settled()
      assert.equal(await present(dialog), false, `${name}, ${how}: the repeats opened nothing again`)
      if (under) assert.equal(await present(under), true, `${name}, ${how}: ${under} stays under it`)
      assert.equal(fileDigest(), digest, `${name}, ${how}: the database file unchanged`)
    }
    await open()
    await waitFor(dialog)
    await focusOn(keep, `the button that keeps, as the ${name} question opens`)
    await xPress('Escape')
    await waitGone(dialog)
  }

  // The cart paid in cash, `amount` handed over, and the sale completed.
  async function payCash(amount) {
    await js(`document.querySelector('[data-action="pay"]').click()`)
    await poll(() => present(`[data-method="${made.cash.id}"]`), 5000, 'payment')
    await js(`document.querySelector('[data-method="${made.cash.id}"] .method__head').click()`)
    await js(
      `const f = document.querySelector('[data-method="${made.cash.id}"] [data-payment="amount"]'); f.focus(); f.value = arguments[0]; f.dispatchEvent(new Event('input'))`,
      amount,
    )
    await js(`document.querySelector('[data-action="complete"]').click()`)
  }

  const route = async (path, ready) => {
    await js(`${APP}.$router.push(arguments[0])`, path)
    await waitFor(ready, `the screen ${path}`)
  }

  // Where the focus is, for a failure's message.
  const focusNow = () =>
    js(`const a = document.activeElement;
        return a ? a.tagName + (a.dataset.test ? '[' + a.dataset.test + ']' : '') + (a.dataset.action ? '{' + a.dataset.action + '}' : '') + ' ' + (a.textContent ?? '').trim().slice(0, 30) : 'none'`)

  // The focus is inside `css` (or on it), on an element a person can see.
  const focusInside = (css) =>
    js(
      `const a = document.activeElement, box = document.querySelector(arguments[0]);
       if (!a || !box || !(a === box || box.contains(a))) return false;
       if (a.closest('[aria-hidden="true"], [inert]')) return false;
       return a.getClientRects().length > 0 && getComputedStyle(a).visibility !== 'hidden';`,
      css,
    )

  // Gives `css` the focus and remembers it as the element the dialog it opens must give the focus back to.
  const focusOpener = (css) =>
    js(
      `const e = document.querySelector(arguments[0]); e.scrollIntoView({ block: 'center' }); e.focus(); window.__opener = e;
       return document.activeElement === e`,
      css,
    ).then((focused) => assert.ok(focused, `${css} takes the focus`))
  // Opens a dialog from a focused button with the Enter key.
  const byEnter = (css) => async () => {
    await focusOpener(css)
    await keys(Key.ENTER)
  }

  // With every dialog closed, 40 Tabs over the screen land only on what a person can see.
  async function nothingHiddenReached(screen) {
    for (let i = 1; i <= 40; i++) {
      await keys(Key.TAB)
      const seen = await js(`const a = document.activeElement;
        return !a || a === document.body || (!a.closest('[aria-hidden="true"], [inert]') && a.getClientRects().length > 0 && getComputedStyle(a).visibility !== 'hidden')`)
      assert.equal(seen, true, `${screen}: Tab ${i} reached a hidden ${await focusNow()}`)
    }
  }

  // The smaller size first and the languages back again at the larger, so that the window ends as it
  // was (1280x800, ru) with a resize and a language switch fewer.
  async function shots(name, locales = ['ru']) {
    for (const [index, [width, height]] of [...SIZES].reverse().entries()) {
      await driver.manage().window().setRect({ width, height })
      for (const locale of index === 0 ? locales : [...locales].reverse()) {
        if (locales.length > 1) await js(`${APP}.$i18n.locale = arguments[0]`, locale)
        await screenshot(driver, SUITE, `${name}-${width}-${locale}`)
      }
    }
  }

  // One dialog's round: opened by `open`, the focus inside `dialog` and on `first` when named, the dialog
  // named by its title, Tabs that stay, Escape (which closes it, or asks `asks` first), the focus back on
  // the opener (or inside `back`).
  async function round(name, { open, dialog, first = null, asks = null, back = null, locales }) {
    if (open) await open()
    await waitFor(dialog, `the ${name} dialog`)
    await poll(() => focusInside(dialog), 5000, `the focus in the ${name} dialog`).catch(async (e) => {
      throw new Error(`${e.message}: ${await focusNow()}`)
    })
    if (first) assert.equal(await js(`return document.activeElement === document.querySelector(arguments[0])`, first), true, `${name}: the focus on ${first}, not ${await focusNow()}`)
    const title = await js(
      `const box = document.querySelector(arguments[0]), card = box.closest('[aria-modal]') ?? box.querySelector('[aria-modal]');
       return document.getElementById(card?.getAttribute('aria-labelledby') ?? '')?.textContent.trim() ?? ''`,
      dialog,
    )
    assert.ok(title !== '', `${name}: named by its title`)
    await shots(name, locales)
    for (let i = 1; i <= TABS + BACK_TABS; i++) {
      if (i <= TABS) await keys(Key.TAB)
      else await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform()
      assert.equal(await focusInside(dialog), true, `${name}: Tab ${i} left the dialog for ${await focusNow()}`)
    }
    await keys(Key.ESCAPE)
    if (asks) {
      await waitFor(asks, `the question over the ${name} dialog`)
      return
    }
    await waitGone(dialog, `the ${name} dialog`)
    if (back) await poll(() => focusInside(back), 5000, `the focus back in ${back}`)
    else
      await poll(() => js('return document.activeElement === window.__opener'), 5000, `the focus back on the ${name} dialog's opener`).catch(
        async (e) => {
          throw new Error(`${e.message}: ${await focusNow()}`)
        },
      )
  }

  before(async () => {
    folder = makeDataFolder()
    program = await startProgram(folder)
    driver = program.driver
    owner = await seededOwner(driver, PIN)
    await reloadPage(driver)
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

  it('the dialogs that follow a login: the demo offer over the shift dialog, then the shift dialog', async () => {
    await storeLogin(driver, owner.id, PIN)
    await js(`${APP}.$router.push('/pos')`)
    // The offer opens over the shift dialog, on its primary button; Escape skips it and the focus goes back
    // into the shift dialog under it.
    await round('demo', {
      dialog: '[data-dialog="demo"]',
      first: '[data-action="demo-load"]',
      back: '[data-dialog="shift-open"]',
      locales: ['ru', 'kk', 'en'],
    })
    await round('shift-open-first', { dialog: '[data-dialog="shift-open"]', first: '[data-action="open-shift"]', back: 'body' })
    await round('shift-open', { open: byEnter('[data-action="shift-toggle"]'), dialog: '[data-dialog="shift-open"]', first: '[data-action="open-shift"]' })
    // The shop to sell in: a unit, cash, a catalog long enough to walk behind a dialog, an age-restricted
    // product; the sales screen reads it anew.
    const unit = await invokeOk(driver, 'create_unit', { name: 'шт' })
    made.cash = await invokeOk(driver, 'create_payment_method', { name: 'Наличные', isCash: true })
    const create = (name, barcode, extra = {}) =>
      invokeOk(driver, 'create_product', {
        name, barcode, unitId: unit.id, categoryId: null, price: '150', minStock: '0', ageRestricted: false, isActive: true, ...extra,
      })
    for (let i = 0; i < 40; i++) await create(`Товар ${String(i).padStart(2, '0')}`, `46000001${String(i).padStart(5, '0')}`)
    made.plain = await create('Хлеб', '4600000000055')
    made.age = await create('Пиво', '4600000000048', { ageRestricted: true })
    await invokeOk(driver, 'receive_goods', {
      supplierId: null,
      notes: null,
      lines: [made.plain, made.age].map((p) => ({ productId: p.id, quantity: '50', costPerUnit: '100' })),
    })
    await route('/inventory', '[data-test=new-product]')
    // The sales screen offers the shift again; Enter on the dialog's focused button opens it.
    await route('/pos', '[data-view="PosView"] [data-product]')
    await waitFor('[data-dialog="shift-open"]')
    await poll(() => focusInside('[data-dialog="shift-open"] [data-action="open-shift"]'), 5000, 'the focus on the shift dialog\'s button')
    await xPress('Return')
    await waitGone('[data-dialog="shift-open"]', 'the shift dialog, by Enter')
    await poll(() => js(`return ${APP}.$pinia._s.get('shift').isOpen`), 5000, 'the shift open')
  })

  it('the sales screen: age warning (Enter and Escape), receipt, parked carts, sale detail, return, shift close, exit guard', async () => {
    const search = '[data-pos-search]'
    const addToCart = async (product) => {
      await js(
        `const f = document.querySelector('[data-pos-search]'); f.focus(); window.__opener = f; f.value = arguments[0]; f.dispatchEvent(new Event('input'))`,
        product.barcode,
      )
    }
    // The age warning opens on its button; Enter presses it.
    await addToCart(made.age)
    await waitFor('[data-dialog="age-warning"]', 'the age warning')
    await poll(() => focusInside('[data-dialog="age-warning"]'), 5000, 'the focus on the age warning')
    await xPress('Return')
    await waitGone('[data-dialog="age-warning"]', 'the age warning, by Enter')
    await js(`${APP}.$pinia._s.get('cart').clearCart()`)
    await addToCart(made.age)
    await round('age-warning', { dialog: '[data-dialog="age-warning"]', first: '[data-action="age-confirm"]', back: search, locales: ['ru', 'kk', 'en'] })

    // The receipt holds the focus on its card, as it always did; Escape closes it and the search field has it.
    await js(`${APP}.$pinia._s.get('cart').clearCart()`)
    await addToCart(made.plain)
    await payCash('200')
    await round('receipt', { dialog: '[data-dialog="receipt"]', first: '[data-dialog="receipt"]', back: search })

    // The parked carts, opened from the header's button.
    await addToCart(made.plain)
    await js(`document.querySelector('[data-action="park"]').click()`)
    await poll(async () => (await js(`return ${APP}.$pinia._s.get('cart').isEmpty`)) === true, 5000, 'the cart parked')
    await round('parked', { open: byEnter('[data-action="open-parked"]'), dialog: '[data-dialog="parked"]', first: '[data-dialog="parked"] [data-action="restore"]' })

    // A sale of the shift's history, and the return over it, which closes alone.
    await js(`document.querySelector('[data-tab="history"]').click()`)
    await waitFor('[data-pos="history"] [data-sale]', 'the shift history')
    await round('sale-detail', {
      open: byEnter('[data-pos="history"] [data-sale]'),
      dialog: '[data-dialog="sale-detail"]',
      first: '[data-action="detail-close"]',
    })
    // One Enter as the detail opens presses the button it opens on: it closes.
    await byEnter('[data-pos="history"] [data-sale]')()
    await focusOn('[data-action="detail-close"]', 'the sale detail\'s Close')
    await xPress('Return')
    await waitGone('[data-dialog="sale-detail"]', 'the sale detail, closed by Enter')
    await byEnter('[data-pos="history"] [data-sale]')()
    await waitFor('[data-dialog="sale-detail"] [data-action="open-return"]', 'the sale detail')
    await round('return', {
      open: byEnter('[data-dialog="sale-detail"] [data-action="open-return"]'),
      dialog: '[data-dialog="return"]',
      first: '[data-action="return-cancel"]',
    })
    assert.equal(await present('[data-dialog="sale-detail"]'), true, 'the sale detail stays under the return')
    await keys(Key.ESCAPE)
    await waitGone('[data-dialog="sale-detail"]')
    await js(`document.querySelector('[data-tab="products"]').click()`)

    // Closing the shift asks first; Escape keeps it open.
    await round('shift-close', {
      open: byEnter('[data-action="shift-toggle"]'),
      dialog: '[data-dialog="shift-close"]',
      first: '[data-dialog="shift-close"] [data-action="cancel"]',
    })
    // The question before logging out with the shift open holds the focus on its card, as it always did.
    await round('shift-guard', { open: byEnter('[data-action="logout"]'), dialog: '[data-dialog="shift-guard"]', first: '[data-dialog="shift-guard"]' })
    assert.equal(await js('return location.hash'), '#/pos')
    // One Enter on the question as it opens (its card has the focus) neither logs out nor closes the shift.
    await byEnter('[data-action="logout"]')()
    await focusOn('[data-dialog="shift-guard"]', 'the question\'s card')
    await xPress('Return')
    await settled()
    assert.equal(await present('[data-dialog="shift-guard"]'), true, 'the question still asks')
    assert.equal(await js('return location.hash'), '#/pos')
    assert.equal(await js(`return ${APP}.$pinia._s.get('shift').isOpen`), true)
    await xPress('Escape')
    await waitGone('[data-dialog="shift-guard"]')
    await js(`document.querySelector('[data-pos-search]').focus()`)
    await nothingHiddenReached('sales')
  })

  it('the sales screen: nothing irreversible one key away (the return, the shift close, a parked cart over the cart), the printer\'s message', async () => {
    const xOpen = (css) => async () => {
      await focusOpener(css)
      await xPress('Return')
    }
    await js(`document.querySelector('[data-tab="history"]').click()`)
    await waitFor('[data-pos="history"] [data-sale]', 'the shift history')
    await xOpen('[data-pos="history"] [data-sale]')()
    await waitFor('[data-dialog="sale-detail"] [data-action="open-return"]', 'the sale detail')
    await nothingOneKeyAway('return', {
      open: xOpen('[data-dialog="sale-detail"] [data-action="open-return"]'),
      dialog: '[data-dialog="return"]',
      keep: '[data-action="return-cancel"]',
      under: '[data-dialog="sale-detail"]',
    })
    // Enter in the refund method list presses nothing.
    const digest = fileDigest()
    await xOpen('[data-dialog="sale-detail"] [data-action="open-return"]')()
    await focusOn('[data-action="return-cancel"]')
    await xKeys(driver, [['key', 'shift+Tab']], 1)
    await focusOn('[data-return="method"]', 'the refund method list')
    await xPress('Return')
    await settled()
    assert.equal(await present('[data-dialog="return"]'), true, 'the return still asks')
    assert.equal(fileDigest(), digest, 'nothing refunded')
    await xPress('Escape')
    await waitGone('[data-dialog="return"]')
    await xPress('Escape')
    await waitGone('[data-dialog="sale-detail"]')
    await js(`document.querySelector('[data-tab="products"]').click()`)
    await waitFor('[data-pos-search]')

    await nothingOneKeyAway('shift-close', {
      open: xOpen('[data-action="shift-toggle"]'),
      dialog: '[data-dialog="shift-close"]',
      keep: '[data-dialog="shift-close"] [data-action="cancel"]',
    })
    assert.equal(await js(`return ${APP}.$pinia._s.get('shift').isOpen`), true, 'the shift still open')

    // A parked cart restored over a cart that holds goods asks first, in a dialog of the program's.
    await js(`${APP}.$pinia._s.get('cart').clearCart()`)
    await js(`const f = document.querySelector('[data-pos-search]'); f.focus(); f.value = arguments[0]; f.dispatchEvent(new Event('input'))`, made.plain.barcode)
    await poll(async () => (await js(`return ${APP}.$pinia._s.get('cart').items.length`)) === 1, 5000, 'a line in the cart')
    await js(`document.querySelector('[data-action="park"]').click()`)
    await poll(async () => (await js(`return ${APP}.$pinia._s.get('cart').isEmpty`)) === true, 5000, 'the cart parked')
    await js(`const f = document.querySelector('[data-pos-search]'); f.focus(); f.value = arguments[0]; f.dispatchEvent(new Event('input'))`, made.plain.barcode)
    await poll(async () => (await js(`return ${APP}.$pinia._s.get('cart').items.length`)) === 1, 5000, 'a line in the cart')
    const cart = () => js(`return ${APP}.$pinia._s.get('cart').items.map((l) => [l.name, l.quantity])`)
    const inCart = await cart()
    const parkedBefore = (await invokeOk(driver, 'list_parked_sales')).length
    const askRestore = async () => {
      if (!(await present('[data-dialog="parked"]'))) await xOpen('[data-action="open-parked"]')()
      await focusOn('[data-dialog="parked"] [data-action="restore"]', 'the newest parked cart\'s Restore')
      await xPress('Return')
    }
    await nothingOneKeyAway('park-restore', {
      open: askRestore,
      dialog: '[data-dialog="park-restore"]',
      keep: '[data-dialog="park-restore"] [data-action="message-cancel"]',
      under: '[data-dialog="parked"]',
    })
    assert.deepEqual(await cart(), inCart, 'the cart as it was')
    assert.equal((await invokeOk(driver, 'list_parked_sales')).length, parkedBefore, 'the parked carts as they were')
    await askRestore()
    await waitFor('[data-dialog="park-restore"]')
    await shots('park-restore', ['ru', 'kk', 'en'])
    await focusOn('[data-dialog="park-restore"] [data-action="message-cancel"]')
    await xPress('Tab')
    await focusOn('[data-dialog="park-restore"] [data-action="message-confirm"]')
    await xPress('Return')
    await waitGone('[data-dialog="parked"]', 'the parked carts, restored')
    await poll(async () => (await invokeOk(driver, 'list_parked_sales')).length === parkedBefore - 1, 5000, 'the parked cart taken')
    await focusOn('[data-pos-search]', 'the search field after the restore')

    // No printer chosen: printing on it says so in a message over the receipt, which gives the focus
    // back to the button once closed.
    await payCash('1000')
    await waitFor('[data-dialog="receipt"]', 'the receipt')
    await xOpen('[data-action="print-escpos"]')()
    await waitFor('[data-dialog="print-message"]', 'the printer\'s message')
    await focusOn('[data-dialog="print-message"] [data-action="message-close"]')
    assert.equal(await js(`return document.querySelector('[data-message="text"]').textContent.trim()`), 'Порт принтера не настроен. Укажите в Настройках.')
    await shots('print-message', ['ru', 'kk', 'en'])
    await xPress('Return')
    await waitGone('[data-dialog="print-message"]')
    await focusOn('[data-action="print-escpos"]', 'the printer button, where it was')
    assert.equal(await present('[data-dialog="receipt"]'), true, 'the receipt stays')
    await xPress('Escape')
    await waitGone('[data-dialog="receipt"]')
    await focusOn('[data-pos-search]')
  })

  it('the inventory screen: product dialog (Enter in its last field saves), discard question, delete confirmation, documents and their details', async () => {
    await invokeOk(driver, 'write_off', { reason: 'Бой', lines: [{ productId: made.plain.id, quantity: '1' }] })
    await route('/inventory', '[data-test=new-product]')
    await round('product', { open: byEnter('[data-test=new-product]'), dialog: '[data-test=product-dialog]', first: '[data-test=product-name]' })
    // Typed into, it asks; Escape on the question keeps editing, the focus back in the form.
    await byEnter('[data-test=new-product]')()
    await poll(() => focusInside('[data-test=product-name]'), 5000, 'the name field focused')
    await keys('Сыр')
    await round('product-typed', { dialog: '[data-test=product-dialog]', asks: '[data-test=discard-dialog]' })
    await round('discard', { dialog: '[data-test=discard-dialog]', first: '[data-test=keep-editing]', back: '[data-test=product-dialog]', locales: ['ru', 'kk', 'en'] })
    // One Enter as the question opens keeps editing; "Не сохранять" closes the form and the focus goes
    // back where the form was opened from.
    await xPress('Escape')
    await waitFor('[data-test=discard-dialog]')
    await xPress('Return')
    await waitGone('[data-test=discard-dialog]', 'the question, by Enter')
    assert.equal(await js(`return document.querySelector('[data-test=product-name]')?.value`), 'Сыр', 'still editing')
    await xPress('Escape')
    await waitFor('[data-test=discard-dialog]')
    await focusOn('[data-test=keep-editing]')
    await xKeys(driver, [['key', 'shift+Tab']], 1)
    await focusOn('[data-test=discard]')
    await xPress('Return')
    await waitGone('[data-test=product-dialog]', 'the form, discarded')
    await poll(() => js('return document.activeElement === window.__opener'), 5000, 'the focus back on the form\'s opener').catch(async (e) => {
      throw new Error(`${e.message}: ${await focusNow()}`)
    })
    await byEnter('[data-test=new-product]')()
    await poll(() => focusInside('[data-test=product-name]'), 5000, 'the name field focused')
    await keys('Сыр')
    // Enter in the last field (the minimal stock) saves the product.
    const before = (await invokeOk(driver, 'get_products')).length
    await js(`const unit = document.querySelector('[data-test=product-unit]'); unit.value = unit.options[0].value; unit.dispatchEvent(new Event('change'))
              document.querySelector('[data-test=product-min-stock]').focus()`)
    await keys('2', Key.ENTER)
    await waitGone('[data-test=product-dialog]', 'the product dialog, saved by Enter')
    const products = await invokeOk(driver, 'get_products')
    assert.equal(products.length, before + 1)
    const cheese = products.find((p) => p.name === 'Сыр')
    assert.ok(cheese, 'the product saved')
    // Only the rows in view are drawn: the search brings the new one.
    await js(`const f = document.querySelector('[data-test=product-search]'); f.value = 'Сыр'; f.dispatchEvent(new Event('input'))`)
    await poll(() => present(`[data-product="${cheese.id}"] [data-test=delete-product]`), 5000, 'the new row')
    await round('delete', {
      open: byEnter(`[data-product="${cheese.id}"] [data-test=delete-product]`),
      dialog: '[data-test=delete-dialog]',
      first: '[data-test=delete-dialog] [data-test=dialog-cancel]',
    })
    await nothingOneKeyAway('delete', {
      open: byEnter(`[data-product="${cheese.id}"] [data-test=delete-product]`),
      dialog: '[data-test=delete-dialog]',
      keep: '[data-test=delete-dialog] [data-test=dialog-cancel]',
    })
    assert.ok((await invokeOk(driver, 'get_products')).some((p) => p.id === cheese.id), 'the product kept')
    // Deleted by Tab and Enter: its row and the button that opened the question are gone, so the focus
    // goes to the tab's first field.
    await byEnter(`[data-product="${cheese.id}"] [data-test=delete-product]`)()
    await focusOn('[data-test=delete-dialog] [data-test=dialog-cancel]')
    await xPress('Tab')
    await focusOn('[data-test=delete-confirm]')
    await xPress('Return')
    await waitGone('[data-test=delete-dialog]', 'the product deleted')
    await focusOn('[data-test=product-search]', 'the tab\'s first field')

    await round('receipt-form', { open: byEnter('[data-test=new-receipt]'), dialog: '[data-test=receipt-form]', first: '[data-test=receipt-supplier]' })
    await round('writeoff-form', { open: byEnter('[data-test=new-writeoff]'), dialog: '[data-test=writeoff-form]', first: '[data-test=writeoff-reason]' })
    // A journal's row is reached by Tab and opens its detail with Enter; closed, the detail gives the focus
    // back to the row.
    for (const [tab, row, detail] of [
      ['receipts', '[data-receipt]', '[data-test=receipt-detail]'],
      ['writeoffs', '[data-writeoff]', '[data-test=writeoff-detail]'],
    ]) {
      await focusOpener(`[data-tab=${tab}]`)
      await xPress('Return')
      await waitFor(row, `the ${tab} journal`)
      await focusOpener(`[data-tab=${tab}]`)
      for (let i = 0; i < 10 && !(await js('return document.activeElement === document.querySelector(arguments[0])', row)); i++) await xPress('Tab')
      await focusOn(row, `the first row of the ${tab} journal, by Tab`)
      await js('window.__opener = document.activeElement')
      await round(`${tab}-detail`, { open: () => xPress('Return'), dialog: detail })
    }
    await nothingHiddenReached('inventory')
  })

  it('the reports screen: a sale of the history, the question before it is cancelled; Enter in an amount filter loads', async () => {
    await route('/reports', '[data-tab="history"]')
    await js(`document.querySelector('[data-tab="history"]').click()`)
    await waitFor('tr[data-sale]', 'the sales history')
    await round('report-sale', { open: byEnter('tr[data-sale] [data-action="open"]'), dialog: '[data-dialog="sale-detail"]', first: '[data-action="detail-close"]' })
    await round('cancel-sale', {
      open: byEnter('tr[data-sale] [data-action="cancel"]'),
      dialog: '[data-dialog="cancel-sale"]',
      first: '[data-dialog="cancel-sale"] [data-action="dismiss"]',
      locales: ['ru', 'kk', 'en'],
    })
    await nothingOneKeyAway('cancel-sale', {
      open: byEnter('tr[data-sale] [data-action="cancel"]'),
      dialog: '[data-dialog="cancel-sale"]',
      keep: '[data-dialog="cancel-sale"] [data-action="dismiss"]',
    })
    // An amount no sale reaches, and Enter: the list loads empty.
    await js(`document.querySelector('[data-filter="history-min"]').focus()`)
    await keys('100000', Key.ENTER)
    await poll(async () => !(await present('tr[data-sale]')), 10000, 'the history loaded by Enter')
    await js(`document.querySelector('[data-filter="history-min"]').select()`)
    await keys(Key.BACK_SPACE, Key.ENTER)
    await waitFor('tr[data-sale]', 'the history loaded again by Enter')
    await nothingHiddenReached('reports')
  })

  it('the settings screen: a list entry, its delete confirmation, a new cashier, a PIN, a user delete', async () => {
    await route('/settings', '[data-tab=units]')
    await js(`document.querySelector('[data-tab=units]').click()`)
    await waitFor('[data-test=catalog-add]')
    await round('catalog-edit', { open: byEnter('[data-test=catalog-add]'), dialog: '[data-test=catalog-dialog]', first: '[data-test=catalog-name]' })
    await round('catalog-delete', {
      open: byEnter('[data-row] [data-test=catalog-delete]'),
      dialog: '[data-test=delete-dialog]',
      first: '[data-test=delete-dialog] [data-test=dialog-cancel]',
    })
    await nothingOneKeyAway('catalog-delete', {
      open: byEnter('[data-row] [data-test=catalog-delete]'),
      dialog: '[data-test=delete-dialog]',
      keep: '[data-test=delete-dialog] [data-test=dialog-cancel]',
    })
    await js(`document.querySelector('[data-tab=users]').click()`)
    await waitFor('[data-test=user-add]')
    await round('user-add', { open: byEnter('[data-test=user-add]'), dialog: '[data-test=user-dialog]', first: '[data-test=user-name]' })
    await round('user-pin', { open: byEnter(`[data-user="${owner.id}"] [data-test=user-pin]`), dialog: '[data-test=pin-dialog]' })
    const dana = await invokeOk(driver, 'create_user', { callerId: owner.id, name: 'Дана', role: 'cashier', pin: '4321' })
    await js(`document.querySelector('[data-tab=units]').click()`)
    await js(`document.querySelector('[data-tab=users]').click()`)
    await waitFor(`[data-user="${dana.id}"] [data-test=user-delete]`, 'the new cashier')
    await round('user-delete', {
      open: byEnter(`[data-user="${dana.id}"] [data-test=user-delete]`),
      dialog: '[data-test=delete-dialog]',
      first: '[data-test=delete-dialog] [data-test=dialog-cancel]',
    })
    await nothingOneKeyAway('user-delete', {
      open: byEnter(`[data-user="${dana.id}"] [data-test=user-delete]`),
      dialog: '[data-test=delete-dialog]',
      keep: '[data-test=delete-dialog] [data-test=dialog-cancel]',
    })
    await nothingHiddenReached('settings')
  })
})
