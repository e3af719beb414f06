// The real program, driven through WebKitWebDriver: the page comes from the compiled asset table, the
// bridge carries commands and the shell's own services, and the page cannot be replaced or outlive a hang.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import { writeFileSync } from 'node:fs'
import { join } from 'node:path'
import {
  askWindow,
  binary,
  freePort,
  inStartTurn,
  listenForClose,
  makeDataFolder,
  pageCall,
  poll,
  portOpen,
  programEnv,
  seededOwner,
  startProgram,
  waitForEnd,
  waitForWindow,
  withProgram,
} from './harness.mjs'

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
    // The page mounts once the login screen's faces are in, which takes a while on a loaded machine.
    await poll(() => driver.executeScript(`return !!document.getElementById('app')?.__vue_app__`), 20000, 'the mount').catch(() => {})
    const page = await driver.executeScript(`return {
      mounted: !!document.getElementById('app').__vue_app__,
      script: [...document.scripts].map((s) => s.getAttribute('src')).find((s) => s && s.startsWith('/assets/')),
    }`)
    assert.equal(page.mounted, true, 'the index script ran and mounted the application on #app')
    assert.match(page.script, /^\/assets\/index-[\w-]{8}\.js$/)
  })

  it('opens the window centred at 1280×800, titled "Varno POS", no smaller than 1100×700', async () => {
    // The virtual screen is 1920×1080 and has no window manager, so outer and inner sizes agree.
    assert.deepEqual(await driver.manage().window().getRect(), { x: 320, y: 140, width: 1280, height: 800 })
    const found = execFileSync('xdotool', ['search', '--name', '^Varno POS$']).toString().trim()
    assert.notEqual(found, '', 'a window titled "Varno POS"')
    await driver.manage().window().setRect({ width: 800, height: 500 })
    assert.deepEqual(await driver.executeScript('return [innerWidth, innerHeight]'), [1100, 700])
    await driver.manage().window().setRect({ width: 1280, height: 800 })
  })

  it('gives the window the program’s own icon at every size of the icon set', async () => {
    const found = execFileSync('xdotool', ['search', '--name', '^Varno POS$']).toString().trim()
    // Per image: width, height, then one ARGB value per pixel, row by row; the images one after another.
    const values = execFileSync('xprop', ['-len', '4000000', '-id', found, '-notype', '32c', '_NET_WM_ICON'])
      .toString()
      .replace(/^_NET_WM_ICON = /, '')
      .split(', ')
      .map(Number)
    const images = new Map()
    for (let at = 0; at < values.length; ) {
      const [width, height] = values.slice(at, at + 2)
      assert.equal(width, height, `a square image at ${at}`)
      images.set(width, values.slice(at + 2, at + 2 + width * height))
      at += 2 + width * height
    }
    assert.deepEqual([...images.keys()].sort((x, y) => x - y), [16, 24, 32, 48, 64, 128, 256])
    for (const [size, pixels] of images) {
      assert.equal(pixels.length, size * size, `${size} px: every pixel there`)
      assert.equal(pixels[0], 0, `${size} px: the rounded corner is transparent`)
      const blue = pixels.filter((p) => p === 0xff4361ee).length
      // Half of the 32 px mark; at 16 px the letter and the smoothed edges take more of it.
      assert.ok(blue > (size * size) / 3, `${size} px: much of the icon is the mark's opaque blue (${blue} pixels)`)
    }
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

  // A lone surrogate in the command's name or in an argument text, at its start, middle or end, through
  // window.varno and posted straight to the message handler (an argument text holding it raw, not escaped).
  // Each call would create a category if it ran whole or cut; none may run, none may store.
  const loneSurrogateCases = ['name', 'argument', 'raw argument'].flatMap((where) =>
    [0xd800, 0xdbff, 0xdc00, 0xdfff].flatMap((unit) =>
      ['start', 'middle', 'end'].map((at) => ({ where, unit, at }))),
  )

  it('refuses whole a call whose name or arguments hold a lone surrogate, running nothing', async () => {
    await seededOwner(driver, '1234')
    const before = await pageCall(driver, 'invoke', 'get_categories', {})
    assert.equal(before.ok, true, JSON.stringify(before.error))
    const answers = await driver.executeAsyncScript(
      `const [cases, done] = arguments;
       const place = (text, { unit, at }) => {
         const lone = String.fromCharCode(unit);
         if (at === 'start') return lone + text;
         if (at === 'end') return text + lone;
         return text.slice(0, 3) + lone + text.slice(3);
       };
       const call = async (c) => {
         const name = c.where === 'name' ? place('create_category', c) : 'create_category';
         const category = c.where === 'name' ? 'Пробная категория' : place('Пробная категория', c);
         if (c.where === 'raw argument') {
           // The shell's envelope arrives as the reply's error message.
           const envelope = await window.webkit.messageHandlers.varno.postMessage({
             kind: 'invoke', name, args: '{"name":"' + category + '"}' }).catch((e) => e.message);
           return JSON.parse(envelope);
         }
         return window.varno.invoke(name, { name: category }).then(
           (value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
       };
       // As JSON text, which escapes a lone surrogate that an answer might echo, so it crosses to the driver.
       (async () => {
         const answers = [];
         for (const c of cases) answers.push(JSON.stringify(await call(c)));
         return answers;
       })().then(done, (e) => done(String(e)));`,
      loneSurrogateCases,
    )
    assert.ok(Array.isArray(answers), String(answers))
    loneSurrogateCases.forEach((c, i) => {
      const label = `${c.where}, U+${c.unit.toString(16).toUpperCase()} at the ${c.at}`
      assert.deepEqual(JSON.parse(answers[i]), { ok: false, error: 'call refused: its name or arguments are not valid text' }, label)
    })
    assert.deepEqual(await pageCall(driver, 'invoke', 'get_categories', {}), before, 'no category was stored')
    // The same call with a whole pair arrives whole and stores its category.
    const tea = await pageCall(driver, 'invoke', 'create_category', { name: 'Чай \u{1F375}' })
    assert.equal(tea.ok, true, JSON.stringify(tea.error))
    assert.equal(tea.value.name, 'Чай \u{1F375}')
    await pageCall(driver, 'invoke', 'logout', {})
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
    const value = `kept-${Date.now()}`
    try {
      await withProgram(async (driver) => {
        await driver.executeScript("localStorage.setItem('varno_e2e', arguments[0])", value)
        await askWindow(driver, 'window.destroy')
        assert.equal(await waitForEnd(driver, 10000), true, 'destroying the window ends the program')
      }, folder)
      await withProgram(async (driver) => {
        assert.equal(await driver.executeScript("return localStorage.getItem('varno_e2e')"), value)
      }, folder)
    } finally {
      folder.remove()
    }
  })

  it('tells a close-request listener first, and closes once it lets the close go on', () =>
    withProgram(async (driver) => {
      await driver.executeScript('window.__requests = 0; window.__allow = false')
      await listenForClose(
        driver,
        `(event) => {
          window.__requests += 1;
          if (!window.__allow) event.preventDefault();
        }`,
      )
      await pageCall(driver, 'framework', 'window.close', {})
      await sleep(300)
      assert.equal(await driver.executeScript('return window.__requests'), 1, 'the listener was told and kept it')
      await driver.executeScript('window.__allow = true')
      await askWindow(driver, 'window.close')
      assert.equal(await waitForEnd(driver, 10000), true, 'an allowed close ends the program')
    }))

  it('drops close-request listeners when the page reloads', () =>
    withProgram(async (driver) => {
      await listenForClose(driver, '(event) => event.preventDefault()')
      // Wait for the new document: a close asked while the old page still stands would meet its listener.
      await driver.executeScript('window.__leaving = true; location.reload()')
      await poll(
        () => driver.executeScript("return !window.__leaving && document.readyState === 'complete'"),
        10000,
        'the page after a reload',
      )
      await askWindow(driver, 'window.close')
      assert.equal(await waitForEnd(driver, 10000), true, 'no listener of the old page keeps the window')
    }))

  it('closes a hung page on a second close request left unanswered', () =>
    withProgram(async (driver) => {
      await listenForClose(driver, '() => new Promise(() => {})')
      await askWindow(driver, 'window.close')
      await sleep(300)
      assert.equal(await waitForEnd(driver, 1000), false, 'the first request waits for the page')
      await askWindow(driver, 'window.close')
      assert.equal(await waitForEnd(driver, 10000), true, 'the second one closes it after a few seconds')
    }))
})

describe('started by hand, without --automation', () => {
  // In the start turn throughout: the port it checks stays closed only if no driver beside it is handed
  // the same one for its program meanwhile.
  it('opens no door for a driver, even when one is asked for', () => inStartTurn(async () => {
    const folder = makeDataFolder()
    const port = await freePort()
    const child = spawn(binary, [], {
      env: programEnv(folder, { WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${port}` }),
      stdio: ['ignore', 'pipe', 'inherit'],
    })
    const ended = new Promise((resolve) => child.once('exit', resolve))
    try {
      await new Promise((resolve, reject) => {
        let seen = ''
        child.stdout.on('data', (chunk) => {
          seen += chunk
          if (seen.includes('AppState initialized')) resolve()
        })
        child.once('exit', (code) => reject(new Error(`varno ended with ${code}`)))
      })
      await sleep(1000)
      assert.equal(await portOpen(port), false)
    } finally {
      // The program writes its folder until it has ended (on a loaded machine, seconds after the signal).
      child.kill('SIGTERM')
      await ended
      folder.remove()
    }
  }))

  it('shows a failed start in a native dialog and ends with code 1 once it is closed', async () => {
    const folder = makeDataFolder()
    // A file where the data folder should be: the start fails.
    writeFileSync(join(folder.root, 'data', 'kz.varno.pos'), '')
    const child = spawn(binary, [], { env: programEnv(folder), stdio: ['ignore', 'ignore', 'inherit'] })
    const ended = new Promise((resolve) => child.once('exit', (code) => resolve(code)))
    try {
      const dialog = await waitForWindow(20000, '--name', '^Varno — ошибка запуска$')
      execFileSync('xdotool', ['windowfocus', '--sync', dialog, 'key', 'Return'])
      assert.equal(await ended, 1)
    } finally {
      child.kill('SIGTERM')
      await ended
      folder.remove()
    }
  })
})
