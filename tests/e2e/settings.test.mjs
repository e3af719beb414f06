// The settings screen in the real window: each reference-list tab adds, edits and deletes through the
// shared dialogs and shows the back end's refusals in them; the store requisites reach a printed receipt's
// header; the printer list comes from a private cupsd and the test print reaches its queue; the POS
// setting is saved; the language switch re-renders at once and survives a restart. Screenshots of every
// tab in ru, kk and en.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { By, Key } from 'selenium-webdriver'
import { answerChooser, programPid } from './chooser.mjs'
import { startCups, startLoopbackPrinter } from './cups.mjs'
import { makeDataFolder, pageCall, poll, screenshot, startProgram } from './harness.mjs'

const SUITE = 'settings'
const APP = `document.getElementById('app').__vue_app__.config.globalProperties`
const QUEUE = 'Varno_Kassa'

describe('settings screen', () => {
  let folder
  let program
  let driver
  let owner
  let cups
  let printer
  let noFonts

  const js = (script, ...args) => driver.executeScript(script, ...args)
  const find = (css) => driver.findElement(By.css(css))
  const shown = (css) => js(`return !!document.querySelector(arguments[0])`, css)
  const textOf = (css) => js(`return document.querySelector(arguments[0])?.textContent.trim() ?? null`, css)
  const t = (key) => js(`return ${APP}.$t(arguments[0])`, key)
  const rowNames = () => js(`return [...document.querySelectorAll('[data-row] td:first-child')].map((c) => c.textContent.trim())`)
  const rowOf = (name) =>
    js(`return [...document.querySelectorAll('[data-row]')].find((r) => r.querySelector('td').textContent.trim() === arguments[0])?.dataset.row ?? null`, name)

  async function call(name, args = {}) {
    const answer = await pageCall(driver, 'invoke', name, args)
    assert.equal(answer.ok, true, `${name}: ${JSON.stringify(answer)}`)
    return answer.value
  }

  async function openTab(key) {
    await find(`[data-tab=${key}]`).click()
    await poll(() => js(`return !document.querySelector('.settings__content [data-loading]')`), 5000, `the ${key} tab loaded`)
  }

  async function typeInto(css, text) {
    const field = await find(css)
    await field.clear()
    // clear() fires no input event: a typed and erased key tells the page the field is empty.
    await field.sendKeys(text || 'x', ...(text ? [] : [Key.BACK_SPACE]))
  }

  async function start() {
    program = await startProgram(folder)
    driver = program.driver
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    await poll(() => js(`return !!document.getElementById('app')?.__vue_app__ && location.hash === '#/auth'`), 10000, 'the login route')
  }

  async function openSettings() {
    await js(`${APP}.$pinia._s.get('auth').setUser(arguments[0])`, owner)
    await js(`${APP}.$router.push('/settings')`)
    await poll(() => shown('[data-view=SettingsView]'), 5000, '/settings')
  }

  before(async () => {
    cups = await startCups()
    printer = await startLoopbackPrinter()
    cups.addRawQueue(QUEUE, printer.port)
    // The program finds the private server, and no receipt font, so the receipt goes as text.
    noFonts = mkdtempSync(join(tmpdir(), 'varno-nofonts-'))
    process.env.CUPS_SERVER = cups.socket
    process.env.VARNO_FONTS_DIR = noFonts
    folder = makeDataFolder()
    await start()
    const users = await call('get_users')
    owner = await call('setup_initial_pin', { userId: users.find((u) => u.role === 'owner').id, newPin: '1234' })
    // A catalog that is not empty: the first-launch demo offer stays away.
    await call('create_unit', { name: 'шт' })
    await call('create_payment_method', { name: 'Наличные', isCash: true })
    await openSettings()
  })

  after(async () => {
    await program?.stop()
    await printer?.stop()
    await cups?.stop()
    folder?.remove()
    if (noFonts) rmSync(noFonts, { recursive: true, force: true })
  })

  // [tab, extra field typed when adding]
  for (const tab of ['units', 'categories', 'suppliers', 'payment_methods']) {
    it(`adds, edits and deletes on the ${tab} tab, with the back end's refusals in the dialog`, async () => {
      await openTab(tab)
      await find('[data-test=catalog-add]').click()
      await poll(() => shown('[data-test=catalog-dialog]'), 5000, 'the dialog')
      if (tab === 'payment_methods') {
        assert.equal(await shown('[data-test=catalog-is-cash]'), true)
        assert.equal(await shown('[data-test=catalog-is-active]'), false)
        assert.equal(await textOf('[data-test=catalog-dialog] .bo-field__hint'), await t('catalog.is_cash_hint'))
      }
      // An empty name is the command's to refuse.
      await find('[data-test=catalog-save]').click()
      const refusal = await poll(() => textOf('[data-test=catalog-dialog] [data-test=dialog-error]'), 5000, 'the refusal')
      assert.ok(refusal.length > 0)
      await typeInto('[data-test=catalog-name]', `Тест ${tab}`)
      if (tab === 'suppliers') await typeInto('[data-test=catalog-phone]', '+7 777 123 45 67')
      await find('[data-test=catalog-save]').click()
      await poll(async () => !(await shown('[data-test=catalog-dialog]')), 5000, 'the dialog to close')
      const names = await rowNames()
      assert.equal(names[names.length - 1], `Тест ${tab}`, 'an added row goes last')
      const id = await rowOf(`Тест ${tab}`)

      await find(`[data-row="${id}"] [data-test=catalog-edit]`).click()
      await typeInto('[data-test=catalog-name]', `Тест ${tab} 2`)
      if (tab === 'suppliers') {
        assert.equal(await js(`return document.querySelector('[data-test=catalog-phone]').value`), '+7 777 123 45 67')
        await typeInto('[data-test=catalog-phone]', '')
      }
      if (tab === 'payment_methods') {
        assert.equal(await shown('[data-test=catalog-dialog] .bo-field__hint'), false)
        await find('[data-test=catalog-is-active]').click()
      }
      await screenshot(driver, SUITE, `${tab}-edit-dialog-ru`)
      await find('[data-test=catalog-save]').click()
      await poll(async () => (await rowOf(`Тест ${tab} 2`)) === id, 5000, 'the edited row')
      if (tab === 'suppliers') {
        const stored = (await call('get_suppliers')).find((s) => s.id === id)
        assert.equal(stored.phone, null, 'an emptied phone goes as null')
      }
      if (tab === 'payment_methods') {
        assert.equal(await textOf(`[data-row="${id}"] [data-flag=is_active]`), await t('common.no'))
        assert.equal((await call('get_payment_methods')).find((m) => m.id === id).is_active, false)
      }

      await find(`[data-row="${id}"] [data-test=catalog-delete]`).click()
      await poll(() => shown('[data-test=delete-dialog]'), 5000, 'the delete dialog')
      await screenshot(driver, SUITE, `${tab}-delete-dialog-ru`)
      await find('[data-test=delete-confirm]').click()
      await poll(async () => (await rowOf(`Тест ${tab} 2`)) === null, 5000, 'the row gone')
    })
  }

  it('keeps a unit that products use, with the refusal in the delete dialog', async () => {
    const unit = await call('create_unit', { name: 'рулон' })
    await call('create_product', {
      name: 'Обои',
      barcode: null,
      unitId: unit.id,
      categoryId: null,
      price: '1000',
      minStock: '0',
      ageRestricted: false,
      isActive: true,
    })
    await openTab('units')
    await find(`[data-row="${unit.id}"] [data-test=catalog-delete]`).click()
    await find('[data-test=delete-confirm]').click()
    const refusal = await poll(() => textOf('[data-test=delete-dialog] [data-test=dialog-error]'), 5000, 'the refusal')
    assert.ok(refusal.length > 0)
    await screenshot(driver, SUITE, 'units-delete-refused-ru')
    await find('[data-test=delete-dialog] [data-test=dialog-close]').click()
    assert.ok(await rowOf('рулон'))
  })

  it('saves the POS setting, which shows on before its first answer', async () => {
    await openTab('pos')
    assert.equal(await js(`return document.querySelector('[data-test=pos-block]').checked`), true)
    await find('[data-test=pos-block]').click()
    await find('[data-test=pos-save]').click()
    await poll(() => shown('[data-test=pos-saved]'), 5000, 'the saved line')
    assert.deepEqual(await call('get_pos_settings'), { blockZeroStock: false })
    await openTab('pos')
    assert.equal(await js(`return document.querySelector('[data-test=pos-block]').checked`), false)
  })

  it('prints the store requisites saved in the store tab on a test receipt through the private cupsd', async () => {
    await openTab('store')
    await typeInto('[data-test=store-storeName]', 'Dukenim 24')
    await typeInto('[data-test=store-storeAddress]', 'Almaty, Abai 1')
    await typeInto('[data-test=store-storeIin]', '123456789012')
    await typeInto('[data-test=store-storePhone]', '+7 727 000 00 00')
    await find('[data-test=store-save]').click()
    await poll(() => shown('[data-test=store-saved]'), 5000, 'the saved line')
    assert.equal((await call('get_store_settings')).storeName, 'Dukenim 24')

    await openTab('printer')
    const options = await poll(
      async () => {
        const list = await js(`return [...document.querySelectorAll('[data-test=printer-port] option')].map((o) => o.value)`)
        return list.includes(QUEUE) && list
      },
      10000,
      'the queue in the printer list',
    )
    assert.deepEqual(options, ['', QUEUE])
    await find(`[data-test=printer-port] option[value="${QUEUE}"]`).click()
    await find('[data-test=printer-width] option:nth-child(1)').click()
    await find('[data-test=printer-save]').click()
    await poll(() => shown('[data-test=printer-saved]'), 5000, 'the saved line')
    assert.deepEqual(await js(`return [localStorage.getItem('printer_port'), localStorage.getItem('printer_paper_width')]`), [QUEUE, '58'])

    await find('[data-test=printer-test]').click()
    await poll(() => shown('[data-test=printer-test-ok]'), 10000, 'the test print accepted')
    assert.equal(await textOf('[data-test=printer-test-ok]'), await t('settings.printer.test_ok'))
    const delivered = await poll(() => printer.deliveries[0], 20000, 'the job at the printer')
    const text = delivered.toString('latin1')
    for (const requisite of ['Dukenim 24', 'Almaty, Abai 1', '123456789012', 'TEST']) {
      assert.ok(text.includes(requisite), `${requisite} on the receipt`)
    }
    assert.ok(text.indexOf('Dukenim 24') < text.indexOf('TEST'), 'the store name heads the receipt')
    await screenshot(driver, SUITE, 'printer-test-ok-ru')
  })

  it('reports the port hint for a test print with no printer chosen', async () => {
    await js(`localStorage.removeItem('printer_port')`)
    await openTab('units')
    // The printer choice is read when the tab is built.
    await js(`location.reload()`)
    await poll(() => js(`return !!document.getElementById('app')?.__vue_app__ && location.hash === '#/auth'`), 10000, 'the reload')
    await openSettings()
    await openTab('printer')
    // On this system a printer is a CUPS queue chosen from the list; the hint names no device path.
    for (const locale of ['ru', 'kk', 'en']) {
      await js(`${APP}.$i18n.locale = arguments[0]`, locale)
      await find('[data-test=printer-test]').click()
      const hint = await textOf('[data-test=printer-test-error] .bo-banner__text')
      assert.equal(hint, await t('settings.printer.port_hint'))
      assert.ok(hint.includes('CUPS'), `${locale}: ${hint}`)
      assert.doesNotMatch(hint, /\/dev\/|COM\d|\\\\/, locale)
      await screenshot(driver, SUITE, `printer-no-queue-${locale}`)
    }
    await js(`${APP}.$i18n.locale = 'ru'`)
  })

  for (const locale of ['ru', 'kk', 'en']) {
    it(`looks finished on every tab (${locale})`, async () => {
      await js(`${APP}.$i18n.locale = arguments[0]`, locale)
      const tabs = await js(`return [...document.querySelectorAll('[data-tab]')].map((b) => b.dataset.tab)`)
      assert.deepEqual(tabs, ['units', 'categories', 'suppliers', 'payment_methods', 'language', 'store', 'pos', 'users', 'permissions', 'printer', 'backup'])
      for (const tab of tabs) {
        await openTab(tab)
        await screenshot(driver, SUITE, `${tab}-${locale}`)
      }
      await openTab('payment_methods')
      await find('[data-test=catalog-add]').click()
      await screenshot(driver, SUITE, `payment-method-add-${locale}`)
      await find('[data-test=catalog-dialog] [data-test=dialog-close]').click()
    })
  }

  it('adds a cashier (refusing a 7-digit PIN), renames keeping the role, sets a PIN and deletes on the users tab', async () => {
    await js(`${APP}.$i18n.locale = 'ru'`)
    await call('open_shift', { userId: owner.id })
    await openTab('users')
    // The name column is headed with a person's name word, not a product's.
    const heads = () => js(`return [...document.querySelector('[data-user]').closest('table').querySelectorAll('thead th')].map((th) => th.textContent.trim())`)
    for (const [locale, word] of [['ru', 'Имя'], ['kk', 'Аты-жөні'], ['en', 'Name']]) {
      await js(`${APP}.$i18n.locale = arguments[0]`, locale)
      await poll(async () => (await heads())[0] === word, 3000, `the name column in ${locale}`)
      await screenshot(driver, SUITE, `users-${locale}`)
    }
    await js(`${APP}.$i18n.locale = 'ru'`)
    assert.equal(await js(`return document.querySelector('[data-user="' + arguments[0] + '"] [data-test=user-delete]').disabled`, owner.id), true)
    assert.ok((await textOf(`[data-user="${owner.id}"] td:nth-child(3)`)).startsWith(await t('auth.shift_active')))

    await find('[data-test=user-add]').click()
    await typeInto('[data-test=user-name]', 'Дана')
    await typeInto('[data-test=user-pin-field]', '1234567')
    assert.equal(await js(`return document.querySelector('[data-test=user-save]').disabled`), true, 'a 7-digit PIN is refused')
    // and the field says why, in the window's language.
    for (const locale of ['ru', 'kk', 'en']) {
      await js(`${APP}.$i18n.locale = arguments[0]`, locale)
      assert.equal(await textOf('[data-test=user-pin-field-rule]'), await t('users.pin_rule'))
      await screenshot(driver, SUITE, `user-dialog-pin-rule-${locale}`)
    }
    await js(`${APP}.$i18n.locale = 'ru'`)
    await typeInto('[data-test=user-pin-field]', '12ab')
    assert.equal(await textOf('[data-test=user-pin-field-rule]'), await t('users.pin_rule'), 'letters too')
    const refused = await pageCall(driver, 'invoke', 'create_user', { callerId: owner.id, name: 'Дана', role: 'cashier', pin: '1234567' })
    assert.equal(refused.ok, false, 'and the command refuses it as well')
    await typeInto('[data-test=user-pin-field]', '4321')
    await screenshot(driver, SUITE, 'user-dialog-ru')
    await find('[data-test=user-save]').click()
    await poll(() => shown('[data-test=users-success]'), 5000, 'the success line')
    const dana = (await call('get_users')).find((u) => u.name === 'Дана')
    const lastRow = await js(`const rows = document.querySelectorAll('[data-user]'); return rows[rows.length - 1].dataset.user`)
    assert.equal(lastRow, dana.id, 'a new user is shown last')
    assert.equal(await textOf(`[data-user="${dana.id}"] td:nth-child(3)`), await t('shift.no_shift'))

    await find(`[data-user="${dana.id}"] [data-test=user-edit]`).click()
    assert.equal(await shown('[data-test=user-pin-field]'), false)
    await typeInto('[data-test=user-name]', 'Дана Ержанова')
    await find('[data-test=user-save]').click()
    await poll(async () => (await textOf(`[data-user="${dana.id}"] td`)) === 'Дана Ержанова', 5000, 'the new name')
    assert.equal((await call('get_users')).find((u) => u.id === dana.id).role, 'cashier')

    await find(`[data-user="${dana.id}"] [data-test=user-pin]`).click()
    await typeInto('[data-test=new-pin]', '   ')
    assert.equal(await js(`return document.querySelector('[data-test=pin-save]').disabled`), true)
    await typeInto('[data-test=new-pin]', '9999')
    await screenshot(driver, SUITE, 'pin-dialog-ru')
    const changed = await t('users.pin_changed')
    // The rename's success line goes first: a text shown while a line shows goes with that line's timer,
    // maybe at once.
    await poll(async () => (await textOf('[data-test=users-success]')) === null, 10000, 'the last success line to go')
    await find('[data-test=pin-save]').click()
    // A language switch while the line shows changes its text too. The line shows for 2.5 s, which a loaded
    // machine can spend between two calls of the driver: the page waits for the line and switches the
    // language in the same task, and the new text is read once the page has updated for it, before any timer.
    const switched = await driver.executeAsyncScript(
      `const [before, done] = arguments;
       const line = () => document.querySelector('[data-test=users-success]')?.textContent.trim() ?? null;
       const deadline = performance.now() + 5000;
       const wait = () => {
         if (line() !== before) return performance.now() > deadline ? done({ before: line() }) : setTimeout(wait, 20);
         ${APP}.$i18n.locale = 'kk';
         queueMicrotask(() => done({ before, after: line() }));
       };
       wait();`,
      changed,
    )
    assert.equal(switched.before, changed, 'the PIN changed line')
    assert.equal(switched.after, await t('users.pin_changed'))
    assert.notEqual(switched.after, 'PIN успешно изменён')
    await js(`${APP}.$i18n.locale = 'ru'`)

    const temp = await call('create_user', { callerId: owner.id, name: 'Временный', role: 'cashier', pin: '1111' })
    await openTab('users')
    await find(`[data-user="${temp.id}"] [data-test=user-delete]`).click()
    await find('[data-test=delete-confirm]').click()
    await poll(async () => !(await shown(`[data-user="${temp.id}"]`)), 5000, 'the user gone')
    assert.equal((await call('get_users')).some((u) => u.id === temp.id), false)
  })

  it("shows each user's open shift as the login screen's cards do, the owner's own with its time", async () => {
    const erlan = await call('create_user', { callerId: owner.id, name: 'Ерлан', role: 'cashier', pin: '5555' })
    // The cashier opens a shift of his own, then the owner is back.
    await call('logout')
    await call('authenticate', { userId: erlan.id, pin: '5555' })
    await call('open_shift', { userId: erlan.id })
    await call('logout')
    await call('authenticate', { userId: owner.id, pin: '1234' })
    const open = new Set((await call('get_login_info')).openShiftUserIds)
    assert.ok(open.has(erlan.id) && open.has(owner.id))
    await openTab('users')
    const cell = (id) => textOf(`[data-user="${id}"] td:nth-child(3)`)
    for (const locale of ['ru', 'kk', 'en']) {
      await js(`${APP}.$i18n.locale = arguments[0]`, locale)
      await poll(async () => (await cell(erlan.id)) === (await t('auth.shift_active')), 3000, `the cashier's open shift in ${locale}`)
      const own = await cell(owner.id)
      assert.ok(own.startsWith(await t('auth.shift_active')) && own.includes(await t('shift.opened_at')), own)
      for (const u of await call('get_users'))
        if (!open.has(u.id)) assert.equal(await cell(u.id), await t('shift.no_shift'), u.name)
      await screenshot(driver, SUITE, `users-open-shifts-${locale}`)
    }
    await js(`${APP}.$i18n.locale = 'ru'`)
  })

  it('lets a cashier open the reports from the next login after the permission is saved', async () => {
    await openTab('permissions')
    assert.equal(await js(`return document.querySelector('[data-test=perm-screen_inventory]').checked`), true)
    assert.equal(await js(`return document.querySelector('[data-test=perm-screen_reports]').checked`), false)
    await find('[data-test=perm-screen_reports]').click()
    await find('[data-test=perm-save]').click()
    await poll(() => shown('[data-test=perm-saved]'), 5000, 'the saved line')
    assert.deepEqual(await call('get_cashier_permissions'), { screen_inventory: true, screen_reports: true })

    const dana = (await call('get_users')).find((u) => u.name === 'Дана Ержанова')
    await call('logout')
    // The PIN set on the users tab is the one that logs her in.
    await js(`${APP}.$pinia._s.get('auth').setUser(null); ${APP}.$pinia._s.get('permissions').clear(); return ${APP}.$router.push('/auth')`)
    await driver.executeAsyncScript(`const [id, done] = arguments; ${APP}.$pinia._s.get('auth').login(id, '9999').then(() => done(), (e) => done(String(e)))`, dana.id)
    assert.equal(await js(`return ${APP}.$pinia._s.get('auth').user?.id`), dana.id)
    await js(`${APP}.$router.push('/reports')`)
    await poll(() => js(`return location.hash === '#/reports'`), 5000, 'the cashier on the reports screen')

    await call('logout')
    await call('authenticate', { userId: owner.id, pin: '1234' })
    await openSettings()
  })

  it('shows the last backup and hides the restore warning on cancel without calling anything', async () => {
    // The daily backup may have run already; the rows show whatever the record holds.
    await openTab('backup')
    const record = await call('get_last_backup_info')
    assert.equal(await textOf('[data-test=backup-date]'), record.last_backup_date ?? '—')
    assert.equal(await textOf('[data-test=backup-path]'), record.last_backup_path ?? '—')
    await find('[data-test=backup-restore]').click()
    await poll(() => shown('[data-test=restore-warning]'), 5000, 'the warning')
    await screenshot(driver, SUITE, 'backup-restore-warning-ru')
    await find('[data-test=restore-cancel]').click()
    assert.equal(await shown('[data-test=restore-warning]'), false)
    assert.equal(await shown('[data-test=backup-error]'), false)
  })

  it('makes a backup through the save dialog, and a closed dialog changes nothing', async () => {
    await openTab('backup')
    const pid = await programPid()
    const rows = () => js(`return [document.querySelector('[data-test=backup-date]').textContent.trim(), document.querySelector('[data-test=backup-path]').textContent.trim()]`)
    const before = await rows()
    // Pressed from the keyboard (an X server's Enter on the focused button), the chooser closed: the
    // window has the focus back, and the page gives it to the button again.
    assert.ok(await js(`const b = document.querySelector('[data-test=backup-create]'); b.focus(); return document.activeElement === b`))
    await answerChooser(pid, () => execFileSync('xdotool', ['key', 'Return']), { last: 'Escape' })
    await poll(() => js(`return !document.querySelector('[data-test=backup-create]').disabled`), 10000, 'the button back')
    await poll(() => js(`return document.activeElement === document.querySelector('[data-test=backup-create]')`), 5000, 'the focus back on the button').catch(
      async (e) => {
        throw new Error(`${e.message}: ${await js('return document.activeElement?.outerHTML.slice(0, 120)')}`)
      },
    )
    assert.deepEqual(await rows(), before)
    assert.equal(await shown('[data-test=backup-error]'), false)
    assert.equal(await shown('[data-test=backup-done]'), false)

    const target = join(folder.root, 'home', 'hand-made.db')
    await answerChooser(pid, () => find('[data-test=backup-create]').click(), { keys: ['ctrl+a'], path: target, last: 'Return' })
    await poll(() => shown('[data-test=backup-done]'), 20000, 'the done line')
    const record = await call('get_last_backup_info')
    assert.equal(record.last_backup_path, target)
    assert.deepEqual(await rows(), [record.last_backup_date, target])
    await screenshot(driver, SUITE, 'backup-done-ru')

    // The restore's open dialog closed: no error, the warning gone, the same database in use.
    await find('[data-test=backup-restore]').click()
    await answerChooser(pid, () => find('[data-test=restore-confirm]').click(), { last: 'Escape' })
    await poll(async () => !(await shown('[data-test=restore-warning]')), 10000, 'the warning to close')
    assert.equal(await shown('[data-test=backup-error]'), false)
    assert.equal((await call('get_last_backup_info')).last_backup_path, target)

    // The dialog opens in the home folder, not in the folder the program was started from: a bare file
    // name saves there.
    assert.notEqual(process.cwd(), join(folder.root, 'home'))
    await answerChooser(pid, () => find('[data-test=backup-create]').click(), { keys: ['ctrl+a'], path: 'by-name.db', last: 'Return' })
    await poll(async () => (await call('get_last_backup_info')).last_backup_path !== target, 20000, 'the second backup')
    assert.equal((await call('get_last_backup_info')).last_backup_path, join(folder.root, 'home', 'by-name.db'))
    assert.ok(existsSync(join(folder.root, 'home', 'by-name.db')))
    assert.equal(existsSync(join(process.cwd(), 'by-name.db')), false)
  })

  it('switches the language at once from the language tab and keeps it over a restart', async () => {
    await js(`${APP}.$i18n.locale = 'ru'`)
    await openTab('language')
    const ruUnits = await t('units.title')
    await find('[data-locale=kk]').click()
    const kkUnits = await t('units.title')
    assert.notEqual(kkUnits, ruUnits)
    assert.equal(await textOf('[data-tab=units] span'), kkUnits)
    assert.equal(await textOf('[data-test=catalog-add]'), null)
    assert.equal(await js(`return localStorage.getItem('varno_locale')`), 'kk')
    assert.equal(await js(`return document.documentElement.lang`), 'kk')
    await screenshot(driver, SUITE, 'language-switched-kk')

    await program.stop()
    await start()
    assert.equal(await js(`return ${APP}.$i18n.locale`), 'kk')
    assert.equal(await js(`return document.documentElement.lang`), 'kk', 'the page says its language from the start')
    await call('authenticate', { userId: owner.id, pin: '1234' })
    await openSettings()
    await openTab('language')
    assert.equal(await textOf('[data-tab=units] span'), kkUnits)
    assert.ok((await js(`return document.querySelector('[data-locale=kk]').className`)).includes('bo-btn--primary'))
    await find('[data-locale=ru]').click()
  })
})
