// The front end in the real window: it loads everything from the program itself, renders in Inter with
// the icon font, starts in the stored language, and its layouts frame each route. Screenshots of every
// screen reached go to the artifacts folder.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { APP, callExport, makeDataFolder, pageCall, poll, reloadPage, screenshot, startProgram } from './harness.mjs'

const SUITE = 'frontend'

// Stores the language (null: none) and reloads.
function reloadWith(driver, locale) {
  return reloadPage(driver, {
    before: `if (arguments[0] === null) localStorage.removeItem('varno_locale'); else localStorage.setItem('varno_locale', arguments[0])`,
    args: [locale],
  })
}

describe('front end', () => {
  let folder
  let program
  let driver
  let owner

  before(async () => {
    folder = makeDataFolder()
    program = await startProgram(folder)
    driver = program.driver
    await poll(() => driver.executeScript(`return location.hash === '#/auth'`), 10000, 'the login route')
    const users = await pageCall(driver, 'invoke', 'get_users', {})
    assert.equal(users.ok, true, JSON.stringify(users))
    owner = users.value.find((u) => u.role === 'owner')
    assert.ok(owner, 'the seeded owner')
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

  it('lands on the login route whatever address it was opened with', async () => {
    await driver.executeScript(`location.hash = '#/settings'`)
    await poll(() => driver.executeScript(`return location.hash === '#/auth'`), 5000, 'the guard sending to /auth')
    await screenshot(driver, SUITE, 'auth-ru')
  })

  it('renders Russian, Kazakh and the tenge sign in Inter and loads the icon font', async () => {
    const fonts = await driver.executeAsyncScript(`const done = arguments[0];
      const text = 'Жж Әә Ққ Ңң ₸ 5';
      Promise.all([document.fonts.load('16px Inter', text), document.fonts.load('700 16px Inter', text),
                   document.fonts.load('16px primeicons', '\\ue900')])
        .then(([regular, bold, icons]) => done({
          regular: regular.map((f) => f.status + ' ' + f.weight + ' ' + f.unicodeRange.slice(0, 12)),
          bold: bold.length,
          icons: icons.map((f) => f.family + ' ' + f.status),
          check: document.fonts.check('16px Inter', text) && document.fonts.check('700 16px Inter', text),
        }), (e) => done({ error: String(e) }))`)
    assert.equal(fonts.error, undefined, fonts.error)
    // Latin (digits), latin-ext (₸), cyrillic (Жж) and cyrillic-ext (Әә Ққ Ңң) each bring their own file.
    assert.equal(fonts.regular.length, 4, JSON.stringify(fonts.regular))
    assert.ok(fonts.regular.every((f) => f.startsWith('loaded 400')), JSON.stringify(fonts.regular))
    assert.equal(fonts.bold, 4)
    assert.equal(fonts.check, true)
    assert.deepEqual(fonts.icons, ['primeicons loaded'])
  })

  it('comes up in the stored language after a reload, and in Russian for a code it does not know', async () => {
    const sample = () => driver.executeScript(`const g = ${APP}; return [g.$i18n.locale, g.$t('common.save'), g.$t('nav.inventory')]`)
    await reloadWith(driver, 'kk')
    assert.deepEqual(await sample(), ['kk', 'Сақтау', 'Қойма'])
    await reloadWith(driver, 'de')
    assert.deepEqual(await sample(), ['de', 'Сохранить', 'Склад'])
    await reloadWith(driver, 'en')
    assert.deepEqual(await sample(), ['en', 'Save', 'Inventory'])
    await reloadWith(driver, null)
    assert.deepEqual(await sample(), ['ru', 'Сохранить', 'Склад'])
  })

  // The page believes an owner is logged in while the back end holds no session: every screen's load is
  // refused, and the refusal must read in the page's language.
  const accessText = {
    ru: 'Недостаточно прав. Войдите под нужным пользователем.',
    kk: 'Құқықтар жеткіліксіз. Тиісті пайдаланушы ретінде кіріңіз.',
    en: 'Access denied. Sign in with an authorized user.',
  }
  for (const locale of ['ru', 'kk', 'en']) {
    it(`frames each back-office route in its layout and shows a refused command in ${locale}`, async () => {
      await reloadWith(driver, locale)
      await driver.executeScript(`${APP}.$pinia._s.get('auth').setUser(arguments[0])`, owner)
      for (const route of ['/inventory', '/reports', '/settings']) {
        await driver.executeScript(`${APP}.$router.push(arguments[0])`, route)
        await poll(
          () =>
            driver.executeScript(
              `return location.hash === '#' + arguments[0] && !!document.querySelector('.sidebar ~ .app-main') &&
                 document.querySelector('.app-main').innerText.includes(arguments[1])`,
              route,
              accessText[locale],
            ),
          8000,
          `${route} in the sidebar layout with the access text`,
        )
        const shown = await driver.executeScript(
          `return [...document.querySelectorAll('.sidebar [data-nav]')].filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.dataset.nav)`,
        )
        assert.deepEqual(shown, ['/pos', '/inventory', '/reports', '/settings'], 'the owner sees every item')
        await screenshot(driver, SUITE, `refused-${route.slice(1)}-${locale}`)
      }
    })
  }

  it('writes money in Russian with no-break spaces between groups', async () => {
    const shown = await callExport(driver, 'money', 'displayMoney', '1234567.5', 'ru', 2)
    assert.deepEqual(shown, { ok: true, value: '1\u00a0234\u00a0567,50' })
  })

  // WebKit keeps no resource timing for the program's own scheme, so what the page loads is read from the
  // document itself: every stylesheet, script, link and element source, and every rule's url(), must be
  // the program's own (the chunk check holds the built files to the same rule).
  it('loads nothing from outside the program', async () => {
    const found = await driver.executeScript(`
      const own = (u) => !u || u.startsWith('varno://localhost/') || u.startsWith('data:') || u.startsWith('blob:');
      const urls = [];
      for (const e of document.querySelectorAll('[src], [href]')) urls.push(e.src || e.href);
      for (const sheet of document.styleSheets) {
        urls.push(sheet.href);
        for (const rule of sheet.cssRules) for (const m of rule.cssText.matchAll(/url\\(["']?([^"')]+)/g)) urls.push(new URL(m[1], sheet.href || location.href).href);
      }
      urls.push(...performance.getEntriesByType('resource').map((e) => e.name));
      return { foreign: urls.filter((u) => !own(u)), seen: urls.filter(Boolean).length };
    `)
    assert.deepEqual(found.foreign, [])
    assert.ok(found.seen > 20, `the page's own files were seen (${found.seen})`)
  })
})
