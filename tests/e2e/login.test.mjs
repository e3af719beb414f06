// The login screen in the real window, from a fresh data folder: the seeded owner sets a first PIN (a
// mismatch first), a cashier seeded by the owner fails five times and meets the back end's lockout as a
// live countdown. Screenshots of every stage in Russian, Kazakh and English go to the artifacts folder.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { By } from 'selenium-webdriver'
import { invokeOk, makeDataFolder, poll, reloadPage, screenshot, seededOwner, startProgram } from './harness.mjs'
import { typed, xKeys } from './scan_shop.mjs'

const SUITE = 'login'
const CASHIER = 'Айгуль Сапарова'
const STORE = 'Магазин «Береке»'
const ADDRESS = 'г. Алматы, ул. Абая, 150'

const LOCKED = {
  ru: /^Слишком много попыток\. Повторите через (\d+) с\.$/,
  kk: /^Тым көп әрекет\. (\d+) с кейін қайталаңыз\.$/,
  en: /^Too many attempts\. Try again in (\d+)s\.$/,
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

describe('login screen', () => {
  let folder
  let program
  let driver
  let owner
  let cashier

  const $ = (css) => driver.findElement(By.css(css))
  const message = () => $('[data-role="pin-message"]').getText()
  const stage = () => driver.executeScript(`return document.querySelector('[data-stage]')?.dataset.stage ?? null`)
  const filledBoxes = () => driver.executeScript(`return document.querySelectorAll('.pin-box--filled').length`)

  async function clickKeys(keys) {
    for (const key of keys) await $(`[data-key="${key}"]`).click()
  }

  async function cardsShown() {
    return poll(
      () => driver.executeScript(`return [...document.querySelectorAll('[data-user-id]')].map((e) => e.innerText)`).then((t) => t.length > 0 && t),
      10000,
      'the user cards',
    )
  }

  async function choose(userId, expectedStage) {
    await $(`[data-user-id="${userId}"]`).click()
    await poll(async () => (await stage()) === expectedStage, 5000, `the ${expectedStage} stage`)
  }

  async function reloadWith(locale) {
    await reloadPage(driver, {
      before: `localStorage.setItem('varno_locale', arguments[0])`,
      args: [locale],
      ready: `document.querySelectorAll('[data-user-id]').length > 0`,
      what: `the login screen in ${locale}`,
    })
  }

  // Clicks the button if it shows up within a few seconds, and waits for it to go.
  async function decline(css) {
    const shown = () => driver.executeScript(`return !!document.querySelector(arguments[0])`, css)
    if (!(await poll(shown, 4000, css).catch(() => false))) return
    await $(css).click()
    await poll(async () => !(await shown()), 5000, `${css} to go`)
  }

  async function keysState() {
    return driver.executeScript(`return {
      keys: [...document.querySelectorAll('[data-key]')].map((k) => k.disabled),
      submit: document.querySelector('[data-action="submit"]').disabled,
    }`)
  }

  before(async () => {
    folder = makeDataFolder()
    program = await startProgram(folder)
    driver = program.driver
    owner = await seededOwner(driver)
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

  it('shows the seeded owner and the first-PIN set-up in every language', async () => {
    for (const locale of ['ru', 'kk', 'en']) {
      await reloadWith(locale)
      const cards = await cardsShown()
      assert.equal(cards.length, 1)
      assert.match(cards[0], /Владелец/)
      assert.match(await $('[data-role="version"]').getText(), /1\.1\.2$/)
      await screenshot(driver, SUITE, `select-${locale}`)
      await choose(owner.id, 'setup')
      await clickKeys(['1', '2'])
      assert.equal(await filledBoxes(), 2)
      await screenshot(driver, SUITE, `setup-${locale}`)
      await $('[data-action="back"]').click()
      await poll(async () => (await stage()) === 'select', 5000, 'the selection stage again')
    }
  })

  it('sets the owner PIN after a mismatch and lands on the sales screen', async () => {
    await reloadWith('ru')
    await choose(owner.id, 'setup')
    const step = () => driver.executeScript(`return document.querySelector('[data-stage]').dataset.step`)
    // Typed at a hand's pace: keys as quick as a scanner's are a scan, which the screen refuses.
    await xKeys(driver, typed('1234', 80, true))
    await poll(async () => (await step()) === 'confirm', 5000, 'the confirm step')
    assert.equal(await $('[data-role="prompt"]').getText(), 'Повторите PIN-код')
    await xKeys(driver, typed('1243', 80, true))
    await poll(async () => (await message()) === 'PIN-коды не совпадают. Попробуйте снова.', 5000, 'the mismatch')
    assert.equal(await step(), 'enter')
    assert.equal(await filledBoxes(), 0)
    await screenshot(driver, SUITE, 'setup-mismatch-ru')
    await clickKeys(['1', '2', '3', '4'])
    await $('[data-action="submit"]').click()
    await poll(async () => (await step()) === 'confirm', 5000, 'the confirm step')
    await clickKeys(['1', '2', '3', '4'])
    await $('[data-action="submit"]').click()
    await poll(() => driver.executeScript(`return location.hash === '#/pos'`), 10000, 'the sales screen')
    const logged = await invokeOk(driver, 'get_users')
    assert.equal(logged.find((u) => u.id === owner.id).needs_pin_setup, false)
  })

  it('shows a cashier seeded by the owner after the owner logs out', async () => {
    cashier = await invokeOk(driver, 'create_user', { callerId: owner.id, name: CASHIER, role: 'cashier', pin: '1111' })
    await invokeOk(driver, 'update_store_settings', {
      callerId: owner.id,
      settings: { storeName: STORE, storeAddress: ADDRESS, storeIin: '', storePhone: '' },
    })
    // An owner's first login on an empty catalog offers the demo data, and the sales screen offers to
    // open a shift; both are the shell's dialogs, which would outlive the logout, so they are declined.
    await decline('[data-action="demo-skip"]')
    await decline('[data-dialog="shift-open"] [data-action="cancel"]')
    // The logout button's own click, in the page, whatever may still stand over the rail.
    await driver.executeScript(`document.querySelector('.nav-rail [data-action="logout"]').click()`)
    await poll(() => driver.executeScript(`return location.hash === '#/auth'`), 10000, 'the login screen after logout')
    // The back end sorts by name: the cashier's "А" comes before the owner's "В".
    const cards = await cardsShown()
    assert.equal(cards.length, 2)
    assert.match(cards[0], new RegExp(CASHIER))
    assert.equal(await $('[data-role="store-name"]').getText(), STORE)
    assert.equal(await $('[data-role="store-address"]').getText(), ADDRESS)
    await screenshot(driver, SUITE, 'select-two-ru')
    for (const locale of ['kk', 'en', 'ru']) {
      await reloadWith(locale)
      await choose(cashier.id, 'pin')
      await clickKeys(['5', '5', '5'])
      assert.equal(await filledBoxes(), 3)
      await screenshot(driver, SUITE, `pin-${locale}`)
      await clickKeys(['clear'])
      assert.equal(await filledBoxes(), 0)
    }
  })

  it('counts four wrong PINs, shows the lockout the fifth began at once, then counts it down live with the keypad disabled', async () => {
    for (let n = 1; n <= 4; n++) {
      await clickKeys(['2', '2', '2', '2'])
      await $('[data-action="submit"]').click()
      await poll(async () => (await message()) === `Неверный PIN-код · ${n} / 5`, 5000, `wrong attempt ${n}`)
    }
    await screenshot(driver, SUITE, 'pin-wrong-ru')
    await clickKeys(['2', '2', '2', '2'])
    await $('[data-action="submit"]').click()
    const shown = await poll(async () => LOCKED.ru.exec(await message()), 5000, 'the lockout message at the fifth')
    const remaining = await invokeOk(driver, 'get_pin_lockout_remaining', { userId: cashier.id })
    assert.ok(Math.abs(Number(shown[1]) - remaining) <= 2, `shown ${shown[1]} s, back end ${remaining} s`)
    const state = await keysState()
    assert.ok(state.keys.length === 12 && state.keys.every(Boolean), 'every key is disabled')
    assert.equal(state.submit, true)
    await driver.actions().sendKeys('9').perform()
    assert.equal(await filledBoxes(), 0, 'the keyboard types nothing while locked')
    await screenshot(driver, SUITE, 'lockout-ru')
    await sleep(2200)
    const later = LOCKED.ru.exec(await message())
    assert.ok(later && Number(later[1]) < Number(shown[1]), `counting down: ${shown[1]} then ${later?.[1]}`)
  })

  it('shows the running lockout at once when the card is chosen again, and lets typing in once it ends', async () => {
    for (const locale of ['kk', 'en']) {
      await reloadWith(locale)
      await choose(cashier.id, 'pin')
      await poll(async () => LOCKED[locale].test(await message()), 5000, `the lockout in ${locale}`)
      assert.ok((await keysState()).keys.every(Boolean))
      await screenshot(driver, SUITE, `lockout-${locale}`)
    }
    await poll(async () => (await message()) === '', 40000, 'the end of the lockout')
    assert.ok((await keysState()).keys.every((disabled) => !disabled))
    await clickKeys(['1', '1', '1', '1'])
    await $('[data-action="submit"]').click()
    await poll(() => driver.executeScript(`return location.hash === '#/pos'`), 10000, 'the sales screen')
  })
})
