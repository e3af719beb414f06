// The window while the start-up runs, in the real program: a normal start shows the login screen with no
// notice on the way; a start whose log is checked in a copy (slowed by a layer of the test's own under the
// program, so that a small file takes as long as a large shop's, until the suite has seen what it waits
// for) draws its window at once, says in Russian, Kazakh and English what it waits for and how long a file
// of that size takes, and the login screen follows once the check is done, with the log's rows in the file.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { copyFileSync, existsSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { By } from 'selenium-webdriver'
import { catalogText, makeDataFolder, poll, screenshot, startProgram, startupDone } from './harness.mjs'

const SUITE = 'startup'
const APP_ID = 'kz.varno.pos'
// The layer holds the check until the suite leaves the file it is told of (once the notices are seen),
// and never longer than this.
const SLOW_MS = 60000
const shim = process.env.VARNO_SLOW_LOG_CHECK
// The program's environment for a start whose check is held until `release` exists.
const slowedCheck = (release) => ({
  LD_PRELOAD: preloadWith(shim),
  VARNO_SLOW_LOG_CHECK_MS: String(SLOW_MS),
  VARNO_SLOW_LOG_CHECK_RELEASE: release,
})
// The layer comes first; what the suite itself runs under (a clock moved by libfaketime) stays loaded.
const preloadWith = (library) => [library, process.env.LD_PRELOAD].filter(Boolean).join(' ')

const cardsShown = (driver) => driver.executeScript(`return document.querySelectorAll('[data-user-id]').length > 0`)
// The start-up notice as shown: its step, its sentence and the line under it; null when none is shown.
const notice = (driver) =>
  driver.executeScript(`const n = document.querySelector('[data-test=startup-notice]')
    return n && { step: n.dataset.step, text: n.querySelector('[data-test=startup-text]').textContent.trim(),
                  waiting: n.querySelector('.startup__waiting').textContent.trim() }`)

// A crash's log of five commits (units named `${tag} 0` to 4) beside the file, written by another program
// (python's sqlite3) and with no record of the program's: the start checks it in a copy before anything
// opens the file.
function leaveForeignWriterLog(db, tag) {
  execFileSync('python3', [
    '-c',
    `import os, shutil, sqlite3, sys
db = sys.argv[1]
shutil.copyfile(db, db + '.before')
c = sqlite3.connect(db)
c.execute('PRAGMA journal_mode=WAL')
c.execute('PRAGMA wal_autocheckpoint=0')
for i in range(5):
    c.execute("INSERT INTO units (id, name) VALUES (?, ?)", ('%s-unit-%d' % (sys.argv[2], i), '%s %d' % (sys.argv[2], i)))
    c.commit()
shutil.copyfile(db + '-wal', db + '.log')
c.close()
os.replace(db + '.before', db)
os.replace(db + '.log', db + '-wal')
for suffix in ('-shm', '-wal-id'):
    if os.path.exists(db + suffix):
        os.remove(db + suffix)`,
    db,
    tag,
  ])
}

function sql(db, statement) {
  return execFileSync('python3', ['-c', `import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
r = c.execute(sys.argv[2]).fetchone()
c.commit()
print(r[0] if r else '')`, db, statement], { encoding: 'utf8' }).trim()
}
const unitsTagged = (db, tag) => sql(db, `SELECT COUNT(*) FROM units WHERE name LIKE '${tag} %'`)

describe('the window during the start-up', () => {
  let folder
  let db

  before(() => {
    folder = makeDataFolder()
    db = join(folder.root, 'data', APP_ID, 'varno.db')
  })
  after(() => folder.remove())

  it('a normal start shows the login screen with no notice on the way', async () => {
    const program = await startProgram(folder, { waitForStart: false })
    try {
      const seen = []
      await poll(async () => {
        seen.push(await notice(program.driver))
        return cardsShown(program.driver)
      }, 20000, 'the login cards')
      assert.deepEqual(seen.filter((t) => t !== null), [])
      assert.equal(await startupDone(program.driver), true)
    } finally {
      await program.stop()
    }
  })

  it('a log checked in a copy is said in three languages, and the login screen follows', { skip: !shim && 'VARNO_SLOW_LOG_CHECK names no layer' }, async () => {
    leaveForeignWriterLog(db, 'e2e')
    assert.ok(existsSync(`${db}-wal`))
    const started = Date.now()
    const release = join(folder.root, 'release-log-check')
    const program = await startProgram(folder, { env: slowedCheck(release), waitForStart: false })
    const driver = program.driver
    try {
      // The driver reaches the page while the check runs: the window was drawn and answers.
      assert.ok(Date.now() - started < SLOW_MS, 'the window answered only after the check')
      for (const [i, locale] of ['ru', 'kk', 'en'].entries()) {
        if (i > 0) await driver.executeScript(`localStorage.setItem('varno_locale', arguments[0]); location.reload()`, locale)
        const waiting = catalogText(locale, 'startup.waiting')
        const shown = await poll(async () => {
          const n = await notice(driver).catch(() => null)
          return n?.waiting === waiting && n
        }, 10000, `the start-up notice in ${locale}`)
        // A small file: a megabyte, five seconds at the measured rate.
        const text = catalogText(locale, 'startup.log_check', {
          size: catalogText(locale, 'startup.size_mb', { value: 1 }),
          duration: catalogText(locale, 'startup.about_seconds', { value: 5 }),
        })
        assert.deepEqual(shown, { step: 'startup.log_check', text, waiting })
        assert.equal(await startupDone(driver), false)
        for (const [width, height] of [[1280, 800], [1100, 700]]) {
          await driver.manage().window().setRect({ width, height })
          await screenshot(driver, SUITE, `log-check-${locale}-${width}x${height}`)
        }
      }
      writeFileSync(release, '')
      await poll(() => cardsShown(driver), SLOW_MS + 30000, 'the login cards after the check')
      assert.equal(await notice(driver), null)
      assert.equal(await driver.findElements(By.css('[data-test=startup-notice]')).then((e) => e.length), 0)
      await screenshot(driver, SUITE, 'login-after-log-check-en')
    } finally {
      await program.stop()
    }
    rmSync(`${db}-shm`, { force: true })
    assert.equal(unitsTagged(db, 'e2e'), '5')
  })

  it('a restore installed beside a crash\'s log is said, and its archive keeps the log\'s rows', { skip: !shim && 'VARNO_SLOW_LOG_CHECK names no layer' }, async () => {
    // The restore: the file as it is, without the rows of the last test, in the rollback journal.
    const pending = `${db}.restore`
    copyFileSync(db, pending)
    sql(pending, `DELETE FROM units WHERE name LIKE 'e2e %'`)
    sql(pending, 'PRAGMA journal_mode = DELETE')
    leaveForeignWriterLog(db, 'crash')
    const release = join(folder.root, 'release-restore')
    const program = await startProgram(folder, { env: slowedCheck(release), waitForStart: false })
    const driver = program.driver
    try {
      for (const locale of ['en', 'ru', 'kk']) {
        await driver.executeScript(`localStorage.setItem('varno_locale', arguments[0]); location.reload()`, locale)
        const waiting = catalogText(locale, 'startup.waiting')
        const shown = await poll(async () => {
          const n = await notice(driver).catch(() => null)
          return n?.waiting === waiting && n
        }, 10000, `the restore's notice in ${locale}`)
        const text = catalogText(locale, 'startup.restore', { size: catalogText(locale, 'startup.size_mb', { value: 1 }) })
        assert.deepEqual(shown, { step: 'startup.restore', text, waiting })
        await driver.manage().window().setRect({ width: 1280, height: 800 })
        await screenshot(driver, SUITE, `restore-${locale}-1280x800`)
      }
      writeFileSync(release, '')
      await poll(() => cardsShown(driver), SLOW_MS + 30000, 'the login cards after the restore')
      assert.equal(await notice(driver), null)
    } finally {
      await program.stop()
    }
    rmSync(`${db}-shm`, { force: true })
    assert.equal(existsSync(pending), false)
    assert.deepEqual([unitsTagged(db, 'e2e'), unitsTagged(db, 'crash')], ['0', '0'])
    const archives = readdirSync(join(folder.root, 'data', APP_ID)).filter((n) => /^varno\.db\.pre_restore\.[0-9A-Z]{26}\.db$/.test(n))
    assert.equal(archives.length, 1)
    const archive = join(folder.root, 'data', APP_ID, archives[0])
    assert.deepEqual([unitsTagged(archive, 'e2e'), unitsTagged(archive, 'crash')], ['5', '5'])
  })
})
