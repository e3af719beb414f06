// The real program, driven through WebKitWebDriver: the page comes from the compiled asset table, the
// bridge carries commands and the shell's own services, and the page cannot be replaced or outlive a hang.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { askWindow, makeDataFolder, pageCall, startProgram, waitForEnd } from './harness.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

describe('one running program', () => {
  let folder
  let program
  let driver

  before(async () => {
    folder = makeDataFolder()
    program = await startProgram(folder)
    driver = program.driver
  })

  after(async () => {
    await program?.stop()
    folder?.remove()
  })

  it('loads the page from the asset table', async () => {
    assert.match(await driver.getCurrentUrl(), /^varno:\/\/localhost\//)
    assert.equal(await driver.getTitle(), 'Varno — POS')
    const page = await driver.executeScript(`return {
      mounted: !!document.getElementById('app').__vue_app__,
      script: [...document.scripts].map((s) => s.getAttribute('src')).find((s) => s && s.startsWith('/assets/')),
    }`)
    assert.equal(page.mounted, true, 'the index script ran and mounted the application on #app')
    assert.match(page.script, /^\/assets\/index-[\w-]{8}\.js$/)
  })

  it('answers a command: logout resolves with null', async () => {
    assert.deepEqual(await pageCall(driver, 'invoke', 'logout', {}), { ok: true, value: null })
  })

  it('rejects an unknown command with its name', async () => {
    assert.deepEqual(await pageCall(driver, 'invoke', 'no_such_command', {}), {
      ok: false,
      error: 'Command no_such_command not found',
    })
  })

  it('gives the application version and refuses framework operations it does not grant', async () => {
    assert.deepEqual(await pageCall(driver, 'framework', 'app.version', {}), { ok: true, value: '1.1.2' })
    for (const operation of ['window.hide', 'window.set_size', 'dialog.message', 'opener.open_path']) {
      const answer = await pageCall(driver, 'framework', operation, {})
      assert.equal(answer.ok, false, operation)
      assert.equal(answer.error, `framework operation \`${operation}\` is not allowed`)
    }
  })

  it('refuses navigation to another origin and new windows', async () => {
    await driver.executeScript('window.__stayed = true')
    await driver.executeScript("location.href = 'https://example.org/'")
    await sleep(500)
    assert.equal(await driver.executeScript('return window.__stayed === true && location.origin'), 'varno://localhost')
    assert.equal(await driver.executeScript("return window.open('https://example.org/') === null"), true)
  })

  it('keeps the page when a file is dropped on it', async () => {
    // Dropping a file makes the view open the file's address; that navigation is what the shell refuses.
    const file = join(folder.root, 'dropped.html')
    writeFileSync(file, '<title>dropped</title>')
    await driver.executeScript('window.__stayed = true')
    await driver.executeScript('location.href = arguments[0]', `file://${file}`)
    await sleep(500)
    assert.equal(await driver.executeScript('return window.__stayed === true && document.title'), 'Varno — POS')
  })
})

describe('program runs', () => {
  it('keeps local storage across a restart of the program', async () => {
    const folder = makeDataFolder()
    try {
      const value = `kept-${Date.now()}`
      let program = await startProgram(folder)
      try {
        await program.driver.executeScript("localStorage.setItem('varno_e2e', arguments[0])", value)
        await askWindow(program.driver, 'window.destroy')
        assert.equal(await waitForEnd(program.driver, 10000), true, 'destroying the window ends the program')
      } finally {
        await program.stop()
      }
      program = await startProgram(folder)
      try {
        assert.equal(await program.driver.executeScript("return localStorage.getItem('varno_e2e')"), value)
      } finally {
        await program.stop()
      }
    } finally {
      folder.remove()
    }
  })

  it('tells a close-request listener first, and closes once it lets the close go on', async () => {
    const folder = makeDataFolder()
    const program = await startProgram(folder)
    try {
      const { driver } = program
      await driver.executeAsyncScript(`const done = arguments[0];
        window.__requests = 0;
        window.__allow = false;
        window.varno.onCloseRequested((event) => {
          window.__requests += 1;
          if (!window.__allow) event.preventDefault();
        }).then(() => done());`)
      await pageCall(driver, 'framework', 'window.close', {})
      await sleep(300)
      assert.equal(await driver.executeScript('return window.__requests'), 1, 'the listener was told and kept it')
      await driver.executeScript('window.__allow = true')
      await askWindow(driver, 'window.close')
      assert.equal(await waitForEnd(driver, 10000), true, 'an allowed close ends the program')
    } finally {
      await program.stop()
      folder.remove()
    }
  })

  it('drops close-request listeners when the page reloads', async () => {
    const folder = makeDataFolder()
    const program = await startProgram(folder)
    try {
      const { driver } = program
      await driver.executeAsyncScript(`const done = arguments[0];
        window.varno.onCloseRequested((event) => event.preventDefault()).then(() => done());`)
      await driver.navigate().refresh()
      await askWindow(driver, 'window.close')
      assert.equal(await waitForEnd(driver, 10000), true, 'no listener of the old page keeps the window')
    } finally {
      await program.stop()
      folder.remove()
    }
  })

  it('closes a hung page on a second close request left unanswered', async () => {
    const folder = makeDataFolder()
    const program = await startProgram(folder)
    try {
      const { driver } = program
      await driver.executeAsyncScript(`const done = arguments[0];
        window.varno.onCloseRequested(() => new Promise(() => {})).then(() => done());`)
      await askWindow(driver, 'window.close')
      await sleep(300)
      assert.equal(await waitForEnd(driver, 1000), false, 'the first request waits for the page')
      await askWindow(driver, 'window.close')
      assert.equal(await waitForEnd(driver, 10000), true, 'the second one closes it after a few seconds')
    } finally {
      await program.stop()
      folder.remove()
    }
  })
})
