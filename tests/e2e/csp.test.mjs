// The page's Content-Security-Policy in the real window: a script added at run time does not run, eval
// throws, and neither fetch nor an image reaches a listener on this machine (which hears nothing); every
// screen, with its fonts, styles and charts, still loads without one refusal.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import http from 'node:http'
import { dirname, join } from 'node:path'
import {
  APP,
  binary,
  inStartTurn,
  invokeOk,
  makeDataFolder,
  poll,
  screenshot,
  setPeriod,
  startProgram,
  storeLogin,
} from './harness.mjs'

const SUITE = 'csp'
const samplefill = process.env.VARNO_SAMPLEFILL || join(dirname(binary), '../samplefill/samplefill')
const OWNER_PIN = '1357'
const DAY_MS = 86400000
const utcDay = (offset) => new Date(Date.now() + offset * DAY_MS).toISOString().slice(0, 10)
// A valid 1×1 PNG: without the policy the image would load.
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
)

// Records every refusal of the policy from now on, in the page.
const RECORD_REFUSALS = `
  window.__refusals = [];
  document.addEventListener('securitypolicyviolation', (e) =>
    window.__refusals.push({ directive: e.effectiveDirective, blocked: e.blockedURI, sample: e.sample }));`
const refusals = (driver) => driver.executeScript('return window.__refusals')
const clearRefusals = (driver) => driver.executeScript('window.__refusals.length = 0')

// A listener on 127.0.0.1 that answers anything with the pixel and counts what it heard.
function startListener() {
  const heard = []
  const server = http.createServer((request, response) => {
    heard.push(request.url)
    response.writeHead(200, { 'Content-Type': 'image/png', 'Access-Control-Allow-Origin': '*' })
    response.end(PIXEL)
  })
  // Bound in the start turn: a port given out by a driver for its program's inspector is not free yet.
  return inStartTurn(
    () =>
      new Promise((resolve) => {
        server.listen(0, '127.0.0.1', () => resolve({ port: server.address().port, heard, close: () => server.close() }))
      }),
  )
}

describe('the content-security policy', () => {
  let folder
  let program
  let driver
  let listener

  before(async () => {
    folder = makeDataFolder()
    const dataDir = join(folder.root, 'data', 'kz.varno.pos')
    mkdirSync(dataDir, { recursive: true })
    // Sales over the last days, so that the reports draw their charts.
    execFileSync(
      samplefill,
      ['--db', join(dataDir, 'varno.db'), '--sales', '300', '--products', '60', '--cashiers', '2', '--from',
        utcDay(-10), '--to', utcDay(-1), '--seed', '5'],
      { stdio: 'ignore' },
    )
    listener = await startListener()
    program = await startProgram(folder)
    driver = program.driver
    await poll(() => driver.executeScript(`return location.hash === '#/auth'`), 20000, 'the login route')
    await driver.executeScript(RECORD_REFUSALS)
  })

  after(async () => {
    await program?.stop()
    listener?.close()
    folder?.remove()
  })

  it('does not run a script added to the page at run time', async () => {
    const ran = await driver.executeAsyncScript(`
      const done = arguments[0];
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true';
      document.head.appendChild(script);
      const handler = document.createElement('img');
      handler.setAttribute('onerror', 'window.__handlerRan = true');
      handler.src = '/no-such-image.png';
      document.body.appendChild(handler);
      setTimeout(() => { handler.remove(); done({ inline: window.__inlineRan === true, handler: window.__handlerRan === true }) }, 500);`)
    assert.deepEqual(ran, { inline: false, handler: false })
    const directives = (await refusals(driver)).map((r) => r.directive)
    assert.ok(directives.includes('script-src') || directives.includes('script-src-elem'), directives.join())
  })

  it('throws on eval and on the Function constructor', async () => {
    const outcome = await driver.executeScript(`
      const attempt = (f) => { try { f(); return 'ran' } catch (e) { return e.name } };
      return [attempt(() => eval('1 + 1')), attempt(() => new Function('return 1')())]`)
    assert.deepEqual(outcome, ['EvalError', 'EvalError'])
  })

  it('lets neither fetch nor an image reach a listener on this machine', async () => {
    const address = `http://127.0.0.1:${listener.port}`
    const outcome = await driver.executeAsyncScript(
      `const [address, done] = arguments;
       const fetched = fetch(address + '/fetch').then(() => 'answered', (e) => e.name);
       const image = new Promise((resolve) => {
         const img = new Image();
         img.onload = () => resolve('loaded');
         img.onerror = () => resolve('refused');
         img.src = address + '/pixel.png';
       });
       Promise.all([fetched, image]).then(done);`,
      address,
    )
    assert.deepEqual(outcome, ['TypeError', 'refused'])
    // Anything that slipped through would have arrived by now.
    await new Promise((r) => setTimeout(r, 500))
    assert.deepEqual(listener.heard, [])
    const blocked = (await refusals(driver)).filter((r) => r.blocked.startsWith(address)).map((r) => r.directive)
    assert.deepEqual(blocked.sort(), ['connect-src', 'img-src'])
  })

  it('opens every screen, with its fonts, styles and charts, without one refusal', async () => {
    await clearRefusals(driver)
    const owner = (await invokeOk(driver, 'get_users')).find((u) => u.role === 'owner')
    await invokeOk(driver, 'setup_initial_pin', { userId: owner.id, newPin: OWNER_PIN })
    await storeLogin(driver, owner.id, OWNER_PIN)
    const visit = async (route, view) => {
      await driver.executeScript(`${APP}.$router.push(arguments[0])`, route)
      await poll(() => driver.executeScript(`return !!document.querySelector('[data-view="${view}"]')`), 20000, view)
    }
    const clickAll = async (selector, wait) => {
      for (const tab of await driver.findElements({ css: selector })) {
        await tab.click()
        await new Promise((r) => setTimeout(r, wait))
      }
    }

    await visit('/pos', 'PosView')
    await poll(() => driver.executeScript(`return document.querySelectorAll('[data-product]').length > 0`), 20000, 'the products')
    // The shift dialog, then a line in the cart.
    await driver.findElement({ css: '[data-action="open-shift"]' }).click()
    await poll(() => driver.executeScript(`return !document.querySelector('[data-action="open-shift"]')`), 10000, 'the open shift')
    await driver.findElement({ css: '[data-product]' }).click()
    await poll(() => driver.executeScript(`return document.querySelectorAll('[data-cart-line]').length > 0`), 10000, 'a cart line')
    await screenshot(driver, SUITE, 'pos')
    await visit('/inventory', 'InventoryView')
    await clickAll('[data-view="InventoryView"] [data-tab]', 300)
    await screenshot(driver, SUITE, 'inventory')
    await visit('/reports', 'ReportsView')
    await setPeriod(driver, utcDay(-10), utcDay(-1))
    await driver.findElement({ css: '[data-action="load"]' }).click()
    await poll(() => driver.executeScript(`return document.querySelectorAll('canvas').length > 0`), 20000, 'a chart')
    await new Promise((r) => setTimeout(r, 1000))
    await screenshot(driver, SUITE, 'reports')
    await clickAll('[data-view="ReportsView"] [data-tab]', 800)
    await visit('/settings', 'SettingsView')
    await clickAll('[data-view="SettingsView"] [data-tab]', 300)
    await screenshot(driver, SUITE, 'settings')

    const fonts = await driver.executeAsyncScript(`
      const done = arguments[0];
      document.fonts.ready.then(() => done([...document.fonts].filter((f) => f.status === 'error').map((f) => f.family)));`)
    assert.deepEqual(fonts, [], 'no font face failed to load')
    assert.ok(
      await driver.executeScript(`return [...document.fonts].some((f) => f.family.includes('primeicons') && f.status === 'loaded')`),
      'the icon font loaded',
    )
    assert.deepEqual(await refusals(driver), [])
  })
})
