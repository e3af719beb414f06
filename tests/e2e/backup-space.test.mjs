// The owner's notice of a disk too full for the daily backup, in the real window: the program runs with a
// margin no disk can hold, so the daily backup is always refused. The owner reads on the sales screen and
// on the back-office screens how much is free and where the earlier copies lie; a cashier reads nothing of
// it. Screenshots in ru, kk and en at 1280x800 and 1100x700.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { catalogText, makeDataFolder, pageCall, poll, screenshot, startProgram } from './harness.mjs'

const SUITE = 'backup-space'
const APP = `document.getElementById('app').__vue_app__.config.globalProperties`
const NOTICE = '[data-test=backup-space-notice]'

describe('the owner is told that the disk is too full for the daily backup', () => {
  let folder
  let program
  let driver
  let owner
  let cashier

  const js = (script, ...args) => driver.executeScript(script, ...args)
  const noticeText = () => js(`return document.querySelector(arguments[0])?.textContent.trim() ?? null`, NOTICE)

  async function call(name, args = {}) {
    const answer = await pageCall(driver, 'invoke', name, args)
    assert.equal(answer.ok, true, `${name}: ${JSON.stringify(answer)}`)
    return answer.value
  }

  // The user logged in on both sides and a screen of the other layout opened, so that the notice is made
  // afresh and asks the program again.
  async function open(user, route, view) {
    await js(`${APP}.$pinia._s.get('auth').setUser(arguments[0])`, user)
    await call('logout')
    await call('authenticate', { userId: user.id, pin: user.role === 'owner' ? '1234' : '5678' })
    await js(`${APP}.$router.push(arguments[0])`, route)
    await poll(() => js(`return !!document.querySelector(arguments[0])`, `[data-view=${view}]`), 5000, route)
  }

  before(async () => {
    // More free space than any disk has: every daily backup is refused.
    process.env.VARNO_BACKUP_FREE_FLOOR = String(2n ** 50n)
    folder = makeDataFolder()
    program = await startProgram(folder)
    driver = program.driver
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    await poll(() => js(`return !!document.getElementById('app')?.__vue_app__ && location.hash === '#/auth'`), 10000, 'the login route')
    const users = await call('get_users')
    owner = await call('setup_initial_pin', { userId: users.find((u) => u.role === 'owner').id, newPin: '1234' })
    await call('create_unit', { name: 'шт' })
    await call('create_payment_method', { name: 'Наличные', isCash: true })
    cashier = await call('create_user', { callerId: owner.id, name: 'Айгуль', role: 'cashier', pin: '5678' })
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

  it('shows the owner the free space and the folder of the earlier copies on every screen', async () => {
    const dataDir = join(folder.root, 'data', 'kz.varno.pos')
    for (const [route, view] of [['/settings', 'SettingsView'], ['/pos', 'PosView'], ['/inventory', 'InventoryView']]) {
      await open(owner, route, view)
      const text = await poll(noticeText, 5000, `the notice on ${route}`)
      assert.match(text, /^Мало места на диске: свободно [\d\s,]+ [ГМ]Б\./, text)
      assert.ok(text.endsWith(`Прежние копии лежат в папке ${dataDir}`), text)
    }
  })

  it('says on the backup tab, beside the daily backup being on, that it is held back and why', async () => {
    const dataDir = join(folder.root, 'data', 'kz.varno.pos')
    const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')
    for (const locale of ['ru', 'kk', 'en']) {
      await js(`${APP}.$i18n.locale = arguments[0]`, locale)
      const pattern = new RegExp(`^${escaped(catalogText(locale, 'backup.auto_held')).replace('\\{free\\}', '(.+)').replace('\\{needed\\}', '(.+)')}$`)
      // The notice and the tab's line each read the free space when they load; other programs writing the
      // disk in between (the suites beside this one) can move it by a tenth of a gigabyte, so the screen is
      // opened again (through the sales screen, whose layout makes the notice afresh), a few times at most,
      // until one opening's two readings agree.
      let free
      let needed
      for (let attempt = 1; ; attempt++) {
        if (attempt > 1) await open(owner, '/pos', 'PosView')
        await open(owner, '/settings', 'SettingsView')
        // The sales screen visited before asks to open a shift; that question is not this test's.
        await poll(() => js(`document.querySelector('.dialog-frame [data-test=dialog-close]')?.click(); return !document.querySelector('.dialog-frame')`), 5000, 'no dialog open')
        await driver.findElement({ css: '[data-tab=backup]' }).click()
        const held = await poll(() => js(`return document.querySelector('[data-test=backup-auto-held]')?.textContent.trim() ?? null`), 5000, `the held-back line in ${locale}`)
        ;[, free, needed] = pattern.exec(held) ?? []
        assert.ok(free && needed, held)
        if (attempt === 5 || (await noticeText()) === catalogText(locale, 'backup.space_low', { free, needed, folder: dataDir })) break
      }
      // The line gives the sizes the notice gives.
      assert.equal(await noticeText(), catalogText(locale, 'backup.space_low', { free, needed, folder: dataDir }))
      assert.equal(await js(`return document.querySelector('.backup-tab__panel dd').textContent.includes(arguments[0])`, catalogText(locale, 'common.yes')), true)
      for (const [width, height] of [[1280, 800], [1100, 700]]) {
        await driver.manage().window().setRect({ width, height })
        await screenshot(driver, SUITE, `backup-tab-${locale}-${width}x${height}`)
      }
      await driver.manage().window().setRect({ width: 1280, height: 800 })
    }
    await js(`${APP}.$i18n.locale = 'ru'`)
  })

  it('tells a cashier nothing of it', async () => {
    await open(cashier, '/pos', 'PosView')
    assert.equal(await noticeText(), null)
  })

  for (const locale of ['ru', 'kk', 'en']) {
    it(`reads whole in ${locale} beside the screens`, async () => {
      await js(`${APP}.$i18n.locale = arguments[0]`, locale)
      for (const [route, view, name] of [['/settings', 'SettingsView', 'settings'], ['/pos', 'PosView', 'pos']]) {
        await open(owner, route, view)
        await poll(noticeText, 5000, 'the notice')
        for (const [width, height] of [[1280, 800], [1100, 700]]) {
          await driver.manage().window().setRect({ width, height })
          // The notice takes its height from the view: the view's own bottom stays in the window.
          const fits = await js(`const v = document.querySelector('.app-main__view').getBoundingClientRect();
            return v.bottom <= window.innerHeight + 1 && v.top >= document.querySelector(arguments[0]).getBoundingClientRect().bottom - 1`, NOTICE)
          assert.equal(fits, true, `${route} at ${width}x${height}`)
          await screenshot(driver, SUITE, `${name}-${locale}-${width}x${height}`)
        }
        await driver.manage().window().setRect({ width: 1280, height: 800 })
      }
    })
  }
})
