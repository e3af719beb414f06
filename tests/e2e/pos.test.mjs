// The sales screen in the real window on a catalog of 10,000 products (made by samplefill): the rail's
// row limit and match count, barcodes typed into the search field, scanner bursts with no field focused,
// an unknown code shown whole, the stock guard and its banner ending with its cart, F2 and F9 from the
// search field, no stock figure before the stock levels answer, Backspace held outside a field, and the
// cart kept across logout and login. Screenshots of the screen with a cart, a stock banner, the age
// dialog and an unknown code (with the category chips) at 1280x800 and 1100x700 in ru, kk and en.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { Key } from 'selenium-webdriver'
import { execFileSync } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { APP, binary, catalogText, invokeOk, makeDataFolder, poll, screenshot, seededOwner, startProgram, storeLogin } from './harness.mjs'
import { SEARCH, activeIs, freshCart, pressKeys, scanKeys, xKeys } from './scan_shop.mjs'

const SUITE = 'pos'
const PIN = '1234'
const PRODUCTS = 10000
const samplefill = process.env.VARNO_SAMPLEFILL || join(dirname(binary), '../samplefill/samplefill')

// The cart store's lines as [name, quantity].
const cartLines = (driver) =>
  driver.executeScript(`return ${APP}.$pinia._s.get('cart').items.map((l) => [l.name, l.quantity])`)

const shown = (driver, css) =>
  driver.executeScript(`const e = document.querySelector(arguments[0]); return e ? e.textContent.replace(/\\s+/g, ' ').trim() : null`, css)

// The search field's text as a person's typing leaves it, in one input. WebDriver types at a machine's
// speed, which the screen rightly takes for a scanner's burst once it is as long as a barcode.
async function typeIntoSearch(driver, value) {
  const field = await driver.findElement({ css: '[data-pos-search]' })
  await driver.executeScript(
    `const field = document.querySelector('[data-pos-search]');
     field.focus();
     field.value = arguments[0];
     field.dispatchEvent(new Event('input'));`,
    value,
  )
  return field
}

// A scanner typing into the focused search field: the text grows by one character every `gap` ms, each
// step with its input event, as the field sees a keyboard-wedge scanner.
async function scanIntoSearch(driver, code, gap = 30) {
  await typeIntoSearch(driver, '')
  await driver.executeAsyncScript(
    `const [code, gap, done] = arguments;
     const field = document.querySelector('[data-pos-search]');
     field.focus();
     let i = 0;
     const next = () => {
       if (i === code.length) return done();
       field.value += code[i++];
       field.dispatchEvent(new Event('input'));
       setTimeout(next, gap);
     };
     next();`,
    code,
    gap,
  )
}

// The unknown code in the scanner pill is shown whole and inside the window.
async function assertCodeWhole(driver, code) {
  const pill = await driver.executeScript(`
    const code = document.querySelector('[data-pos="scanner-code"]');
    const box = code?.getBoundingClientRect();
    return code && { text: code.textContent, cut: code.scrollWidth > code.clientWidth, right: box.right, width: innerWidth };`)
  assert.ok(pill, 'the code in the pill')
  assert.equal(pill.text, code)
  assert.equal(pill.cut, false, 'the code is not cut')
  assert.ok(pill.right <= pill.width, `the code inside the window (${pill.right} of ${pill.width})`)
}

// A cashier's click on the cart's heading, or on the note of an empty cart, where nothing takes the focus:
// the field that had it lets it go.
async function clickAside(driver) {
  await (await driver.findElement({ css: '.cart-table__head, .cart-empty' })).click()
  assert.equal(await activeIs(driver, 'input, button'), false, 'no field or button focused')
}

async function clearCart(driver) {
  await driver.executeScript(`${APP}.$pinia._s.get('cart').clearCart()`)
}

async function setLocale(driver, code) {
  await driver.executeScript(`localStorage.setItem('varno_locale', arguments[0]); ${APP}.$i18n.locale = arguments[0]`, code)
}

async function openPos(driver) {
  await driver.executeScript(`${APP}.$router.push('/pos')`)
  await poll(
    () => driver.executeScript(`return !!document.querySelector('[data-view="PosView"] [data-product]')`),
    30000,
    'the sales screen with its catalog',
  )
}

describe('sales screen', () => {
  let folder
  let program
  let driver
  let owner
  let products
  const made = {}

  before(async () => {
    folder = makeDataFolder()
    const dataDir = join(folder.root, 'data', 'kz.varno.pos')
    mkdirSync(dataDir, { recursive: true })
    execFileSync(samplefill, [
      '--db', join(dataDir, 'varno.db'), '--sales', '3000', '--products', String(PRODUCTS),
      '--from', '2026-01-01', '--to', '2026-01-31', '--seed', '7',
    ], { stdio: 'ignore' })
    program = await startProgram(folder)
    driver = program.driver
    owner = await seededOwner(driver, PIN)

    // Products of our own beside the generated ones: two barcodes of which one begins the other, one with
    // a stock of 3, one for the age dialog, one whose barcode is typed whole.
    const unit = (await invokeOk(driver, 'get_units'))[0]
    const create = (name, barcode, extra = {}) =>
      invokeOk(driver, 'create_product', {
        name, barcode, unitId: unit.id, categoryId: null, price: '150', minStock: '0', ageRestricted: false, isActive: true, ...extra,
      })
    made.short = await create('Жвачка короткая', '12')
    made.long = await create('Шоколад длинный', '1234567890128')
    made.three = await create('Сок три штуки', '4600000000031')
    made.age = await create('Пиво светлое', '4600000000048', { ageRestricted: true, price: '650.5' })
    made.typed = await create('Хлеб батон', '4600000000055', { price: '33.335' })
    await invokeOk(driver, 'receive_goods', {
      supplierId: null,
      notes: null,
      lines: [
        { productId: made.three.id, quantity: '3', costPerUnit: '100' },
        ...[made.short, made.long, made.age, made.typed].map((p) => ({ productId: p.id, quantity: '50', costPerUnit: '100' })),
      ],
    })
    await invokeOk(driver, 'update_pos_settings', { blockZeroStock: true })
    await invokeOk(driver, 'open_shift', { userId: owner.id })
    products = await invokeOk(driver, 'get_products')
    await storeLogin(driver, owner.id, PIN)
    await openPos(driver)
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

  it('shows no stock figure until the stock levels answer, and the guard leaves such goods to the back end', async () => {
    await driver.executeScript(`${APP}.$router.push('/inventory')`)
    await poll(() => driver.executeScript(`return !document.querySelector('[data-view="PosView"]')`), 10000, 'the sales screen left')
    await clearCart(driver)
    // The bridge's answers to get_stock_levels are held back until the test lets them through, and every
    // row that shows a figure meanwhile is noted.
    await driver.executeScript(`
      const port = window.webkit.messageHandlers.varno;
      const post = port.postMessage.bind(port);
      window.__heldStock = [];
      window.__figuresWhileHeld = [];
      port.postMessage = (message) => {
        if (message.kind !== 'invoke' || message.name !== 'get_stock_levels' || !window.__holdStock) return post(message);
        return new Promise((resolve) => window.__heldStock.push(() => resolve(post(message))));
      };
      window.__holdStock = true;
      window.__stockObserver = new MutationObserver(() => {
        if (!window.__holdStock) return;
        for (const e of document.querySelectorAll('[data-catalog-list] [data-stock="amount"], [data-catalog-list] [data-stock="empty"]')) {
          window.__figuresWhileHeld.push(e.textContent);
        }
      });
      window.__stockObserver.observe(document.body, { subtree: true, childList: true, characterData: true });`)
    await openPos(driver)
    await poll(() => driver.executeScript(`return window.__heldStock.length > 0`), 10000, 'the stock request held')
    const stockStates = () =>
      driver.executeScript(`return [...document.querySelectorAll('[data-catalog-list] [data-product]')].map((r) => {
        const e = r.querySelector('[data-stock]'); return [e?.dataset.stock, e?.textContent.trim()] })`)
    const pending = await stockStates()
    assert.ok(pending.length > 8, `${pending.length} rows`)
    assert.deepEqual(new Set(pending.map(([kind, text]) => `${kind}:${text}`)), new Set(['pending:']))
    for (const locale of ['ru', 'kk', 'en']) {
      await setLocale(driver, locale)
      const label = catalogText(locale, 'common.loading')
      await poll(
        () => driver.executeScript(`return document.querySelector('[data-stock="pending"]')?.title === arguments[0]`, label),
        5000,
        'the placeholder in the new language',
      )
      await screenshot(driver, SUITE, `stock-pending-${locale}`)
    }
    await setLocale(driver, 'ru')

    // With blocking on, a product whose stock is not known yet is not refused: 4 of a stock of 3 go in.
    await typeIntoSearch(driver, made.three.name)
    const row = await driver.findElement({ css: `[data-product="${made.three.id}"]` })
    for (let i = 0; i < 4; i++) await row.click()
    assert.deepEqual(await cartLines(driver), [[made.three.name, '4']])
    assert.equal(await shown(driver, '[data-pos="error"]'), null)

    // Let the answers through and put the bridge's port and the page back as they were.
    await driver.executeScript(`window.__holdStock = false; window.__stockObserver.disconnect();
      delete window.webkit.messageHandlers.varno.postMessage; for (const release of window.__heldStock) release()`)
    await poll(
      async () => (await stockStates()).some(([kind, text]) => kind === 'amount' && text === `3 ${made.three.unit_name}`),
      10000,
      'the real figure of the product with 3 in stock',
    )
    assert.deepEqual(await driver.executeScript(`return window.__figuresWhileHeld`), [])
    await typeIntoSearch(driver, '')
    await poll(async () => (await stockStates()).every(([kind]) => kind === 'amount' || kind === 'empty'), 5000, 'every figure shown')
    await clearCart(driver)
  })

  it('shows the first 240 matches and counts them all', async () => {
    const active = products.filter((p) => p.is_active)
    assert.ok(active.length >= PRODUCTS, `${active.length} active products`)
    // Grouped as money is ("10 000").
    const count = async () => Number((await shown(driver, '[data-catalog-count]')).replace(/\s/g, ''))
    const rows = async () => Number(await driver.executeScript(`return document.querySelector('[data-catalog-list]').dataset.rows`))
    assert.equal(await count(), active.length)
    assert.equal(await rows(), 240)
    // Only the rows in view are in the document; scrolled to the end, the last is the 240th.
    const inDocument = await driver.executeScript(`return document.querySelectorAll('[data-catalog-list] [data-product]').length`)
    assert.ok(inDocument > 8 && inDocument < 40, `${inDocument} rows in the document`)
    await driver.executeScript(`const l = document.querySelector('[data-catalog-list]'); l.scrollTop = l.scrollHeight`)
    await poll(
      () => driver.executeScript(`return [...document.querySelectorAll('[data-catalog-list] [data-product]')].at(-1)?.dataset.index === '239'`),
      5000,
      'the 240th row at the end of the list',
    )
    assert.equal(await driver.executeScript(`return document.querySelector('[data-catalog-list]').scrollHeight`), 240 * 56)
    await driver.executeScript(`document.querySelector('[data-catalog-list]').scrollTop = 0`)

    // A two-letter search over the whole catalog, counted here the way the screen matches.
    const needle = active[1234].name.toLowerCase().slice(0, 2)
    const expected = active.filter((p) => p.name.toLowerCase().includes(needle) || (p.barcode ?? '').toLowerCase().includes(needle)).length
    await typeIntoSearch(driver, needle)
    await poll(async () => (await count()) === expected, 5000, `the count of "${needle}"`)
    assert.equal(await rows(), Math.min(240, expected))
    await typeIntoSearch(driver, 'no such product at all')
    await poll(async () => (await count()) === 0, 5000, 'no matches')
    assert.equal(await shown(driver, '.catalog__empty'), catalogText('ru', 'pos.no_results'))
    await typeIntoSearch(driver, '')
  })

  it('adds the product whose full barcode is typed into the search field and empties the field', async () => {
    await clearCart(driver)
    const field = await typeIntoSearch(driver, made.typed.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the typed barcode in the cart')
    assert.deepEqual(await cartLines(driver), [[made.typed.name, '1']])
    assert.equal(await field.getAttribute('value'), '')
    assert.equal(await driver.executeScript(`return document.activeElement === document.querySelector('[data-pos-search]')`), true)
    assert.equal(await shown(driver, '[data-pos="grand-total"]'), '33,34 ₸')
  })

  it('adds only the longer product when a barcode begins with another one', async () => {
    await clearCart(driver)
    // Scanned into the search field: "12" is a whole barcode on the way to the longer one.
    await scanIntoSearch(driver, made.long.barcode)
    await poll(async () => (await cartLines(driver)).length > 0, 5000, 'the longer code in the cart')
    await new Promise((r) => setTimeout(r, 500))
    assert.deepEqual(await cartLines(driver), [[made.long.name, '1']])

    // Scanned with no field focused.
    await clickAside(driver)
    await scanKeys(driver, made.long.barcode)
    await new Promise((r) => setTimeout(r, 500))
    assert.deepEqual(await cartLines(driver), [[made.long.name, '2']])

    // The shorter code alone is added once the pause has shown that no more is coming.
    await typeIntoSearch(driver, made.short.barcode)
    await poll(async () => (await cartLines(driver)).length === 2, 5000, 'the shorter code after the pause')
    assert.deepEqual(await cartLines(driver), [[made.long.name, '2'], [made.short.name, '1']])
  })

  it('takes a scanner burst with no field focused as one line, and names an unknown code', async () => {
    await clearCart(driver)
    await clickAside(driver)
    await scanKeys(driver, made.typed.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the scanned line')
    assert.deepEqual(await cartLines(driver), [[made.typed.name, '1']])
    assert.equal(await shown(driver, '[data-pos="scanner"]'), catalogText('ru', 'pos.scanner.scanned', { name: made.typed.name, qty: '1' }))
    assert.equal(await driver.executeScript(`return document.activeElement === document.body`), true, 'the scanner leaves the focus alone')

    await scanKeys(driver, '9999000011112')
    await poll(
      async () => (await shown(driver, '[data-pos="scanner"]')) === catalogText('ru', 'pos.scanner.not_found', { barcode: '9999000011112' }),
      5000,
      'the not-found message',
    )
    assert.deepEqual(await cartLines(driver), [[made.typed.name, '1']])
    await assertCodeWhole(driver, '9999000011112')
    // The same burst without Enter ends with the pause.
    await scanKeys(driver, made.typed.barcode, { enter: false })
    await poll(async () => (await cartLines(driver))[0][1] === '2', 5000, 'the code ended by the pause')
  })

  it('refuses the fourth unit of a stock of 3 with the stock message', async () => {
    await clearCart(driver)
    await typeIntoSearch(driver, made.three.name)
    const row = await driver.findElement({ css: `[data-product="${made.three.id}"]` })
    for (let i = 0; i < 4; i++) await row.click()
    const message = catalogText('ru', 'pos.errors.insufficient_stock', { name: made.three.name, available: '3', inCart: '3' })
    await poll(async () => (await shown(driver, '[data-pos="error"]')) === message, 5000, 'the stock message')
    assert.deepEqual(await cartLines(driver), [[made.three.name, '3']])
    // "+" on the line is refused the same way.
    await driver.findElement({ css: `[data-cart-line="${made.three.id}"] [data-action="increase"]` }).click()
    assert.deepEqual(await cartLines(driver), [[made.three.name, '3']])
    // Escape clears the banner (the focus on the "+" just pressed).
    await pressKeys(driver, ['Escape'])
    await poll(async () => (await shown(driver, '[data-pos="error"]')) === null, 5000, 'the banner cleared')
    // A banner about a cart ends with it: parked, the next cart's payment shows none.
    await row.click()
    await poll(async () => (await shown(driver, '[data-pos="error"]')) === message, 5000, 'the stock message again')
    await driver.findElement({ css: '[data-action="park"]' }).click()
    await poll(async () => (await cartLines(driver)).length === 0, 5000, 'the cart parked')
    assert.equal(await shown(driver, '[data-pos="error"]'), null)
    await typeIntoSearch(driver, made.typed.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'the next cart')
    await driver.findElement({ css: '[data-action="pay"]' }).click()
    await poll(() => driver.executeScript(`return !!document.querySelector('[data-pos="payment"]')`), 5000, 'the next payment')
    assert.equal(await shown(driver, '[data-pos="error"]'), null)
    await pressKeys(driver, ['Escape'])
    await poll(() => driver.executeScript(`return !document.querySelector('[data-pos="payment"]')`), 5000, 'payment ended')
    // The parked cart goes, so the screens below start as they did.
    for (const p of await invokeOk(driver, 'list_parked_sales')) await invokeOk(driver, 'delete_parked_sale', { id: p.id })
  })

  it('gives the search field the focus on F2 and keeps function keys out of it', async () => {
    await clearCart(driver)
    await clickAside(driver)
    await pressKeys(driver, ['F2'])
    assert.equal(await activeIs(driver, SEARCH), true)
    const field = await typeIntoSearch(driver, made.three.name)
    await field.sendKeys(Key.F2, Key.F4)
    assert.equal(await field.getAttribute('value'), made.three.name)
    // F9 from the search field with goods in the cart starts payment; Escape ends it.
    await typeIntoSearch(driver, made.typed.barcode)
    await poll(async () => (await cartLines(driver)).length === 1, 5000, 'a line')
    await (await driver.findElement({ css: '[data-pos-search]' })).sendKeys(Key.F9)
    await poll(() => driver.executeScript(`return !!document.querySelector('[data-pos="payment"]')`), 5000, 'payment by F9 from the search field')
    await pressKeys(driver, ['Escape'])
    await poll(() => driver.executeScript(`return !document.querySelector('[data-pos="payment"]')`), 5000, 'payment ended')
    await clearCart(driver)
  })

  it('removes one line for a held Backspace outside a field, none inside the search field', async () => {
    await clearCart(driver)
    for (const p of [made.short, made.long, made.typed]) {
      await driver.executeScript(`${APP}.$pinia._s.get('cart').addItem(arguments[0])`, { productId: p.id, name: p.name, quantity: '1', pricePerUnit: p.price })
    }
    // Held long enough for the X server to repeat it (after 660 ms, then every 40 ms): the first press
    // removes the last line, its repeats nothing.
    await clickAside(driver)
    await xKeys(driver, [['keydown', 'BackSpace'], ['sleep', '0.9'], ['keyup', 'BackSpace']], 1)
    const downs = await driver.executeScript('return window.__keyTimes.length')
    assert.ok(downs >= 3, `the X server repeats a held Backspace: ${downs} keydowns`)
    assert.deepEqual((await cartLines(driver)).map((l) => l[0]), [made.short.name, made.long.name])
    const field = await typeIntoSearch(driver, 'ab')
    await field.sendKeys('\uE003')
    assert.equal(await field.getAttribute('value'), 'a')
    assert.equal((await cartLines(driver)).length, 2)
  })

  it('keeps the cart across logout and login', async () => {
    const before = await cartLines(driver)
    assert.equal(before.length, 2)
    await driver.findElement({ css: '[data-action="logout"]' }).click()
    // With the shift open the shell asks first; leaving it open is what a cashier on a break does.
    const guard = await poll(async () => (await driver.findElements({ css: '[data-action="guard-exit-anyway"]' }))[0], 5000, 'the shift guard')
    await guard.click()
    await poll(() => driver.executeScript(`return location.hash === '#/auth'`), 10000, 'the login route after logout')
    await storeLogin(driver, owner.id, PIN)
    await openPos(driver)
    assert.deepEqual(await cartLines(driver), before)
    await poll(async () => (await driver.findElements({ css: '[data-cart-line]' })).length === 2, 5000, 'the lines shown again')
  })

  for (const locale of ['ru', 'kk', 'en']) {
    it(`looks finished with a cart, a stock banner and the age dialog (${locale})`, async () => {
      await setLocale(driver, locale)
      // The catalog is prepared again for the new language's collator; the scans below come after that,
      // so that the page's work holds none of their keys back.
      await poll(
        async () => (await driver.findElement({ css: '[data-pos-search]' }).getAttribute('placeholder')) === catalogText(locale, 'pos.search_placeholder'),
        5000,
        'the screen in the new language',
      )
      await new Promise((r) => setTimeout(r, 300))
      await freshCart(driver)
      for (const p of [made.typed, made.long, made.short]) await scanKeys(driver, p.barcode)
      await poll(async () => (await cartLines(driver)).length === 3, 5000, 'three scanned lines').catch(async (e) => {
        await screenshot(driver, SUITE, `failed-${locale}`)
        throw new Error(`${e.message}: ${JSON.stringify(await cartLines(driver))} ${await driver.executeScript('return document.activeElement?.outerHTML?.slice(0, 200)')}`)
      })
      await screenshot(driver, SUITE, `cart-${locale}`)

      await typeIntoSearch(driver, made.three.name)
      const row = await driver.findElement({ css: `[data-product="${made.three.id}"]` })
      for (let i = 0; i < 4; i++) await row.click()
      const message = catalogText(locale, 'pos.errors.insufficient_stock', { name: made.three.name, available: '3', inCart: '3' })
      await poll(async () => (await shown(driver, '[data-pos="error"]')) === message, 5000, 'the stock banner')
      await screenshot(driver, SUITE, `stock-banner-${locale}`)

      await typeIntoSearch(driver, made.age.barcode)
      await poll(() => driver.executeScript(`return !!document.querySelector('[data-dialog="age-warning"]')`), 5000, 'the age dialog')
      assert.equal(
        await shown(driver, '.age-dialog__text'),
        catalogText(locale, 'pos.age_warning.message', { name: made.age.name }),
      )
      await screenshot(driver, SUITE, `age-dialog-${locale}`)
      // Once per cart: dismissed, and a second unit opens nothing; the amber alert stays.
      await pressKeys(driver, ['Escape'])
      await poll(() => driver.executeScript(`return !document.querySelector('[data-dialog="age-warning"]')`), 5000, 'the dialog closed')
      await typeIntoSearch(driver, made.age.barcode)
      await poll(async () => (await cartLines(driver)).find((l) => l[0] === made.age.name)?.[1] === '2', 5000, 'a second unit')
      assert.equal(await driver.executeScript(`return !!document.querySelector('[data-dialog="age-warning"]')`), false)
      assert.equal(await shown(driver, '[data-pos="age-alert"]'), catalogText(locale, 'pos.age_warning.cart_alert'))
      await screenshot(driver, SUITE, `age-alert-${locale}`)
      await pressKeys(driver, ['Escape'])

      // A long marking code that is no product, and the category chips, at both window sizes.
      const unknown = '0104601234567890215AbCdEfG91EE06'
      for (const [width, height] of [[1280, 800], [1100, 700]]) {
        await driver.manage().window().setRect({ width, height })
        await scanKeys(driver, unknown)
        await poll(async () => (await shown(driver, '[data-pos="scanner-code"]')) === unknown, 5000, 'the unknown code')
        await assertCodeWhole(driver, unknown)
        const chips = await driver.executeScript(
          `return [...document.querySelectorAll('[data-category]')].map((c) => c.getBoundingClientRect().right).filter((r) => r > innerWidth)`,
        )
        assert.deepEqual(chips, [], `no category chip past the window's edge at ${width}x${height}`)
        await screenshot(driver, SUITE, `unknown-code-${locale}-${width}x${height}`)
      }
      await driver.manage().window().setRect({ width: 1280, height: 800 })
    })
  }
})
