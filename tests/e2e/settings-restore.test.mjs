// A restore from the settings screen's backup tab, through the native open dialog: while the chosen file is
// checked the tab says so, and the window answers; then the program restarts onto the backup's data. The
// restart re-executes the program, which is then no longer the driver's: the harness's stop() ends it.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { copyFileSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { By } from 'selenium-webdriver'
import { answerChooser, programPid, running } from './chooser.mjs'
import { APP, catalogText, holdDatabase, makeDataFolder, pageCall, poll, screenshot, startProgram, waitForWindow } from './harness.mjs'

const kRestartMs = 90000

const unitNames = (db) =>
  execFileSync('sqlite3', ['-readonly', '-batch', db, 'SELECT name FROM units ORDER BY name']).toString().split('\n').filter(Boolean)

describe('restore from the backup tab', () => {
  let folder
  let program
  let driver
  let pid

  const js = (script, ...args) => driver.executeScript(script, ...args)
  const find = (css) => driver.findElement(By.css(css))
  const shown = (css) => js(`return !!document.querySelector(arguments[0])`, css)

  async function call(name, args = {}) {
    const answer = await pageCall(driver, 'invoke', name, args)
    assert.equal(answer.ok, true, `${name}: ${JSON.stringify(answer)}`)
    return answer.value
  }

  before(async () => {
    folder = makeDataFolder()
    program = await startProgram(folder)
    driver = program.driver
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    pid = await programPid()
    await poll(() => js(`return location.hash === '#/auth'`), 10000, 'the login route')
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

  it('restarts the program onto the chosen backup', async () => {
    const users = await call('get_users')
    const owner = await call('setup_initial_pin', { userId: users.find((u) => u.role === 'owner').id, newPin: '1234' })
    await call('create_unit', { name: 'до копии' })
    await call('create_payment_method', { name: 'Наличные', isCash: true })
    await js(`${APP}.$pinia._s.get('auth').setUser(arguments[0])`, owner)
    await js(`${APP}.$router.push('/settings')`)
    await poll(() => shown('[data-tab=backup]'), 5000, 'the settings screen')
    await find('[data-tab=backup]').click()
    await poll(() => js(`return !document.querySelector('[data-test=backup-create]').disabled`), 10000, 'the tab loaded')

    const backup = join(folder.root, 'home', 'before.db')
    await answerChooser(pid, () => find('[data-test=backup-create]').click(), { keys: ['ctrl+a'], path: backup, last: 'Return' })
    await poll(() => shown('[data-test=backup-done]'), 20000, 'the backup')
    await call('create_unit', { name: 'после копии' })
    const db = join(folder.root, 'data', 'kz.varno.pos', 'varno.db')
    assert.deepEqual(unitNames(db), ['до копии', 'после копии'])

    // While another program holds the chosen file, its check waits: the tab says what is going on, and the
    // window answers meanwhile (another tab and back), until the check gives up and says why.
    // English at the window's least size.
    for (const locale of ['ru', 'kk', 'en']) {
      await js(`${APP}.$i18n.locale = arguments[0]`, locale)
      if (locale === 'en') await driver.manage().window().setRect({ width: 1100, height: 700 })
      const release = await holdDatabase(backup, 'BEGIN EXCLUSIVE')
      try {
        await find('[data-test=backup-restore]').click()
        await answerChooser(pid, () => find('[data-test=restore-confirm]').click(), { keys: ['ctrl+l'], path: backup, last: 'Return' })
        await poll(() => shown('[data-test=restore-checking]'), 5000, 'the line saying the file is being checked')
        if (locale === 'ru') {
          await find('[data-tab=language]').click()
          await poll(() => shown('[data-test=backup-create]').then((on) => !on), 5000, 'another tab')
          await find('[data-tab=backup]').click()
          await poll(() => shown('[data-test=restore-checking]'), 5000, 'the line again on the backup tab')
        }
        // The line and the backup button read in one moment: the check gives up after the busy wait, and
        // two reads could fall on either side of it.
        const plain = (text) => text.replace(/\u00a0/g, ' ')
        const during = await js(
          `const line = document.querySelector('[data-test=restore-checking]')
           return line && { text: line.textContent.trim(), createDisabled: document.querySelector('[data-test=backup-create]').disabled }`,
        )
        assert.ok(during, 'the line saying the file is being checked, read with the backup button')
        assert.equal(plain(during.text), plain(catalogText(locale, 'backup.restore_checking')))
        assert.equal(during.createDisabled, true)
        await screenshot(driver, 'settings', `backup-restore-checking-${locale}`)
        await poll(() => shown('[data-test=backup-error]'), 30000, 'the check to give up')
        assert.equal(await shown('[data-test=restore-checking]'), false)
        assert.equal(await find('[data-test=backup-create]').isEnabled(), true)
      } finally {
        await release()
      }
      await find('[data-test=backup-error] .bo-banner__close').click()
    }
    await js(`${APP}.$i18n.locale = 'ru'`)
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    assert.deepEqual(unitNames(db), ['до копии', 'после копии'])

    // A refusal that names a table or a file shows the back end's sentence under the catalog's text, in
    // every language: a backup whose unit was stamped at no time, and a backup onto a FIFO.
    const stamped = join(folder.root, 'home', 'stamped.db')
    copyFileSync(backup, stamped)
    execFileSync('sqlite3', [stamped, "UPDATE units SET created_at = 'вчера'"])
    const fifo = join(folder.root, 'home', 'pipe.db')
    execFileSync('mkfifo', [fifo])
    // The mapped text is the line's own text node; the detail its own element under it.
    const detailOf = async () => ({
      text: await js(`return document.querySelector('[data-test=backup-error] .bo-banner__text').firstChild.textContent.trim()`),
      detail: await find('[data-test=backup-error] [data-test=error-detail]').getText(),
    })
    for (const [locale, width, height] of [['ru', 1280, 800], ['kk', 1280, 800], ['en', 1100, 700]]) {
      await js(`${APP}.$i18n.locale = arguments[0]`, locale)
      await driver.manage().window().setRect({ width, height })
      await find('[data-test=backup-restore]').click()
      await answerChooser(pid, () => find('[data-test=restore-confirm]').click(), { keys: ['ctrl+l'], path: stamped, last: 'Return' })
      await poll(() => shown('[data-test=backup-error] [data-test=error-detail]'), 30000, 'the refusal naming the table')
      const refused = await detailOf()
      assert.equal(refused.detail, 'В таблице units есть значение, которое программа не может прочитать')
      assert.equal(refused.text, catalogText(locale, 'backup.invalid_database'))
      await screenshot(driver, 'settings', `backup-restore-refused-detail-${locale}-${width}`)
      await find('[data-test=backup-error] .bo-banner__close').click()

      // The save dialog asks before replacing what is there; the program then refuses to, naming it.
      await answerChooser(pid, () => find('[data-test=backup-create]').click(), { keys: ['ctrl+a'], path: fifo, last: 'Return' })
      await poll(() => shown('[data-test=backup-error] [data-test=error-detail]'), 30000, 'the refusal naming the FIFO')
      const target = await detailOf()
      assert.equal(target.detail, `Резервная копия не сохранена: ${fifo} — именованный канал`)
      assert.equal(target.text, catalogText(locale, 'backup.target_not_file'))
      await screenshot(driver, 'settings', `backup-target-refused-detail-${locale}-${width}`)
      await find('[data-test=backup-error] .bo-banner__close').click()
    }
    assert.equal(statSync(fifo).isFIFO(), true)
    await js(`${APP}.$i18n.locale = 'ru'`)
    await driver.manage().window().setRect({ width: 1280, height: 800 })

    await find('[data-test=backup-restore]').click()
    await screenshot(driver, 'settings', 'backup-restore-confirm-ru')
    await answerChooser(pid, () => find('[data-test=restore-confirm]').click(), { keys: ['ctrl+l'], path: backup, last: 'Return' })

    const started = () => program.log().split('\n').filter((l) => l.includes('AppState initialized')).length
    await poll(() => started() >= 2, kRestartMs, 'the second start')
    await waitForWindow(kRestartMs, '--onlyvisible', '--pid', String(pid), '--name', '^Varno POS$')
    assert.equal(running(pid), true)
    assert.deepEqual(unitNames(db), ['до копии'])
  })
})
