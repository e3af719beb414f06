// Rounds of refused restores in the backup tab, as an owner who picks the wrong file would make them:
// a text file and random bytes refused, the open dialog closed, a mistyped location, the dialog left open
// past the web engine's idle release of its script context, the page reloaded between rounds and while a
// dialog is open (its answer then reaches a page that is gone). The program must live through all of
// them and a quiet spell after. VARNO_STRESS_ROUNDS sets the number of rounds (50 by default, as
// `make soak` runs it; `make test` runs the first three, which hold a dialog and answer a reloaded page);
// the 200-round run with core dumps on is bench/backup_stress.sh.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { randomBytes } from 'node:crypto'
import { readdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { By } from 'selenium-webdriver'
import { answerChooser, closeChoosers, programPid, running } from './chooser.mjs'
import { APP, makeDataFolder, pageCall, poll, reloadPage, screenshot, startProgram } from './harness.mjs'

const ROUNDS = Number(process.env.VARNO_STRESS_ROUNDS ?? 50)
// The web engine lets go of its shared script context after 10 s without a message.
const HOLD_MS = 12000
const QUIET_MS = 30000

// What the kernel said of a crash, when its log can be read here.
function kernelCrashLines() {
  try {
    return execFileSync('dmesg', { stdio: ['ignore', 'pipe', 'ignore'] })
      .toString()
      .split('\n')
      .filter((l) => /segfault|general protection|varno/i.test(l))
  } catch {
    return ['(the kernel log cannot be read here)']
  }
}

describe('restore attempts in the backup tab, round after round', () => {
  let folder
  let program
  let driver
  let pid
  let owner
  const files = {}
  const figures = { rounds: 0, refusals: 0, cancels: 0, holds: 0, reloads: 0, answersToGonePages: 0, strayChoosers: 0 }

  const js = (script, ...args) => driver.executeScript(script, ...args)
  const find = (css) => driver.findElement(By.css(css))
  const shown = (css) => js(`return !!document.querySelector(arguments[0])`, css)
  const textOf = (css) => js(`return document.querySelector(arguments[0])?.textContent.trim() ?? null`, css)
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

  function alive(what) {
    if (running(pid)) return
    const log = program.log().split('\n').slice(-40).join('\n')
    assert.fail(`varno (pid ${pid}) ended ${what}\nkernel: ${kernelCrashLines().join('\n')}\nlog:\n${log}`)
  }

  async function openBackupTab() {
    await js(`${APP}.$pinia._s.get('auth').setUser(arguments[0])`, owner)
    await js(`${APP}.$router.push('/settings')`)
    await poll(() => shown('[data-tab=backup]'), 10000, 'the settings screen')
    await find('[data-tab=backup]').click()
    await poll(() => js(`return !document.querySelector('[data-test=backup-create]')?.disabled`), 10000, 'the backup tab')
  }

  // The restore call has answered. On a loaded machine xdotool has now and then started a second call
  // (a key that reached the page), whose chooser then waits: it is closed and counted, not a fault of
  // the program's.
  async function restoreEnded() {
    const ended = () => js(`return !document.querySelector('[data-test=restore-warning]')`)
    try {
      await poll(ended, 20000, 'the restore to end')
    } catch {
      figures.strayChoosers += await closeChoosers(pid)
      await poll(ended, 40000, 'the restore to end after closing a stray chooser')
    }
  }

  // Opens the restore's file chooser from the tab and answers it as `answer` says.
  async function restoreWith(answer) {
    await find('[data-test=backup-restore]').click()
    await poll(() => shown('[data-test=restore-confirm]'), 5000, 'the restore warning')
    await answerChooser(pid, () => find('[data-test=restore-confirm]').click(), answer)
    await restoreEnded()
  }

  async function refused(file) {
    await restoreWith({ keys: ['ctrl+l', 'ctrl+a'], path: file, last: 'Return' })
    const error = await poll(() => textOf('[data-test=backup-error]'), 60000, 'the refusal')
    assert.ok(error.length > 0)
    figures.refusals++
  }

  before(async () => {
    folder = makeDataFolder()
    files.text = join(folder.root, 'notes.txt')
    writeFileSync(files.text, 'Не база данных, а список покупок.\n'.repeat(50))
    files.random = join(folder.root, 'random.db')
    writeFileSync(files.random, randomBytes(64 * 1024))
    files.missing = join(folder.root, 'no such folder', 'backup.db')
    program = await startProgram(folder)
    driver = program.driver
    await driver.manage().window().setRect({ width: 1280, height: 800 })
    pid = await programPid()
    await poll(() => js(`return location.hash === '#/auth'`), 20000, 'the login route')
    const users = await pageCall(driver, 'invoke', 'get_users', {})
    const seeded = users.value.find((u) => u.role === 'owner')
    owner = (await pageCall(driver, 'invoke', 'setup_initial_pin', { userId: seeded.id, newPin: '1234' })).value
    // A shop with a catalog: the first-launch demo offer stays away.
    await pageCall(driver, 'invoke', 'create_unit', { name: 'шт' })
    await pageCall(driver, 'invoke', 'create_payment_method', { name: 'Наличные', isCash: true })
    await openBackupTab()
  })

  after(async () => {
    console.log(`backup stress: ${JSON.stringify(figures)}`)
    await program?.stop()
    folder?.remove()
  })

  it(`lives through ${ROUNDS} rounds and a quiet spell after them`, async () => {
    try {
      await rounds()
    } catch (error) {
      // What the program said last, for a failure that is not a crash.
      error.message += `\nround ${figures.rounds + 1}; log:\n${program.log().split('\n').slice(-30).join('\n')}`
      throw error
    }
  })

  async function rounds() {
    for (let round = 1; round <= ROUNDS; round++) {
      await refused(round % 2 ? files.text : files.random)
      if (round === 1) await screenshot(driver, 'backup-stress', 'refused-ru')
      // Opened and closed: silent.
      await restoreWith({ last: 'Escape' })
      figures.cancels++
      // A location that does not exist: the chooser keeps itself open, then is closed.
      await restoreWith({ keys: ['ctrl+l', 'ctrl+a'], path: files.missing, then: ['Return'], last: 'Escape' })
      figures.cancels++
      if (round % 10 === 2) {
        // Left open past the engine's idle release, then answered with a file that is refused.
        await restoreWith({ keys: ['ctrl+l', 'ctrl+a'], path: files.text, wait: HOLD_MS, last: 'Return' })
        figures.holds++
        figures.refusals++
      }
      if (round % 10 === 3) {
        // The page reloads while the dialog is open; the refusal then answers a page that is gone.
        await find('[data-test=backup-restore]').click()
        await poll(() => shown('[data-test=restore-confirm]'), 5000, 'the restore warning')
        await answerChooser(
          pid,
          async () => {
            await find('[data-test=restore-confirm]').click()
          },
          {
            keys: ['ctrl+l', 'ctrl+a'],
            path: files.random,
            whileOpen: async () => {
              await js(`window.__leaving = true; location.reload()`)
              await sleep(1500)
            },
            last: 'Return',
          },
        )
        await poll(() => js(`return !window.__leaving && !!document.getElementById('app')?.__vue_app__`), 20000, 'the page again')
        figures.answersToGonePages++
        await openBackupTab()
      } else if (round % 5 === 0) {
        await reloadPage(driver)
        figures.reloads++
        await openBackupTab()
      }
      alive(`in round ${round}`)
      figures.rounds = round
      if (round % 10 === 0) console.log(`round ${round}: alive`)
    }
    await sleep(QUIET_MS)
    alive('in the quiet spell after the rounds')
    assert.ok(await shown('[data-test=backup-restore]'), 'the tab is still there')
    assert.deepEqual(
      readdirSync(join(folder.root, 'data', 'kz.varno.pos')).filter((f) => f.startsWith('varno.db.restore')),
      [],
      'no restore was scheduled',
    )
  }
})
