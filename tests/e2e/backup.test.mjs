// Backup and restore in the real window: the GTK file choosers are answered with xdotool, a restore
// re-executes the program, and the start that follows installs the pending file. Not the file checks
// themselves (the backup module's own tests hold those).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { readdirSync } from 'node:fs'
import { join } from 'node:path'
import { answerChooser, childrenOf, programPid, running, stat } from './chooser.mjs'
import { makeDataFolder, pageCall, poll, startPageCall, startProgram, waitForWindow } from './harness.mjs'

const kDialogMs = 60000
const kRestartMs = 90000

function sql(db, query) {
  return execFileSync('sqlite3', ['-readonly', '-batch', db, query]).toString().trim()
}

const unitNames = (db) => sql(db, 'SELECT name FROM units ORDER BY name').split('\n').filter(Boolean)

describe('backup and restore through the native dialogs', () => {
  let folder
  let program
  let driver
  let pid
  let dataDir
  let db
  // The pending restore, its temporary copies and set-aside files.
  const restoreFiles = () => readdirSync(dataDir).filter((f) => f.startsWith('varno.db.restore'))

  before(async () => {
    folder = makeDataFolder()
    program = await startProgram(folder)
    driver = program.driver
    pid = await programPid()
    dataDir = join(folder.root, 'data', 'kz.varno.pos')
    db = join(dataDir, 'varno.db')
    // The seeded owner has no PIN yet; setting one logs him in.
    const users = await pageCall(driver, 'invoke', 'get_users', {})
    const owner = users.value.find((u) => u.role === 'owner')
    const login = await pageCall(driver, 'invoke', 'setup_initial_pin', { userId: owner.id, newPin: '1234' })
    assert.equal(login.ok, true, JSON.stringify(login))
  })

  after(async () => {
    // After a restart the program is no longer the driver's; stop() ends it and its web processes too.
    await program?.stop()
    folder?.remove()
  })

  it('answers "cancelled" for a closed open dialog and schedules nothing', async () => {
    const answer = await answerChooser(pid, () => startPageCall(driver, 'invoke', 'restore_from_backup', {}), {
      last: 'Escape',
    })
    assert.deepEqual(await poll(answer, kDialogMs, 'the answer'), {
      ok: false,
      error: { type: 'Validation', message: 'cancelled' },
    })
    assert.deepEqual(restoreFiles(), [], 'nothing is scheduled')
  })

  it('restores a backup saved through the save dialog: the program starts again on it', async () => {
    const backup = join(folder.root, 'hand made.db')
    assert.equal((await pageCall(driver, 'invoke', 'create_unit', { name: 'before backup' })).ok, true)

    // The save dialog proposes "varno_backup.db" in its name field; a full path typed there replaces it.
    const made = await answerChooser(
      pid,
      () => startPageCall(driver, 'invoke', 'create_backup', {}),
      { keys: ['ctrl+a'], path: backup, last: 'Return' },
    )
    const info = await poll(made, kDialogMs, 'the backup')
    assert.equal(info.ok, true, JSON.stringify(info))
    assert.equal(info.value.last_backup_path, backup)
    assert.match(info.value.last_backup_date, /^\d{4}-\d{2}-\d{2}$/)
    assert.deepEqual(unitNames(backup), ['before backup'])

    assert.equal((await pageCall(driver, 'invoke', 'create_unit', { name: 'after backup' })).ok, true)
    assert.deepEqual(unitNames(db), ['after backup', 'before backup'])

    const restored = await answerChooser(
      pid,
      () => startPageCall(driver, 'invoke', 'restore_from_backup', {}),
      { keys: ['ctrl+l'], path: backup, last: 'Return' },
    )
    // The answer may reach the page just before the window goes; if it does, it is null.
    const outcome = await poll(
      () => restored().then((a) => a, () => ({ gone: true })),
      kRestartMs,
      'the restore to answer or the window to go',
    )
    if (!outcome.gone) assert.deepEqual(outcome, { ok: true, value: null })

    // exec keeps the process: the same id starts again, installs the pending file and opens a new window.
    const started = () => program.log().split('\n').filter((l) => l.includes('AppState initialized')).length
    await poll(() => started() >= 2, kRestartMs, 'the second start')
    await waitForWindow(kRestartMs, '--onlyvisible', '--pid', String(pid), '--name', '^Varno POS$')
    assert.equal(running(pid), true)
    assert.equal(started(), 2, 'one restart')
    assert.match(program.log(), /\[FIX:backup\] pending restore applied/)
    // The first start's web engine processes end after the exec; the new start reaps them.
    const zombies = () => childrenOf(pid).filter((p) => stat(p)?.state === 'Z')
    await poll(() => zombies().length === 0, kRestartMs, 'the first start\'s helper processes to be reaped')

    assert.deepEqual(unitNames(db), ['before backup'])
    const files = readdirSync(dataDir)
    const archives = files.filter((f) => /^varno\.db\.pre_restore\.[0-9A-HJKMNP-TV-Z]{26}\.db$/.test(f))
    assert.equal(archives.length, 1, files.join(', '))
    assert.deepEqual(unitNames(join(dataDir, archives[0])), ['after backup', 'before backup'])
    assert.deepEqual(restoreFiles(), [], 'no pending, temporary or set-aside restore file is left')
  })
})
