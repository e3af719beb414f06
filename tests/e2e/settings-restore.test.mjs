// A restore from the settings screen's backup tab, through the native open dialog: the program restarts
// onto the backup's data. The restart re-executes the program, which is then no longer the driver's, so
// it is ended by its id afterwards.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { join } from 'node:path'
import { By } from 'selenium-webdriver'
import { answerChooser, childrenOf, endAll, programPid, running } from './chooser.mjs'
import { makeDataFolder, pageCall, poll, screenshot, startProgram, waitForWindow } from './harness.mjs'

const APP = `document.getElementById('app').__vue_app__.config.globalProperties`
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
    const family = pid ? [pid, ...childrenOf(pid)] : []
    await program?.stop()
    await endAll(family)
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
