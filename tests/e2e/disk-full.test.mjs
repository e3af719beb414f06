// A sale refused by a full disk, in the real window: the program keeps its data on a small tmpfs of the
// suite's own, which is filled once the shop is set up. The sales screen's banner shows the mapped text
// and, under it, the back end's own sentence naming the data folder; the cart stays. Screenshots in ru,
// kk and en at 1280x800 and 1100x700. Mounting needs root: without it the suite says why and skips.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { closeSync, openSync, rmSync, writeSync } from 'node:fs'
import { join } from 'node:path'
import { APP, basicShop, catalogText, invokeOk, makeDataFolder, pageCall, poll, screenshot, startProgram, storeLogin } from './harness.mjs'

const SUITE = 'disk-full'
const PIN = '1234'

// A tmpfs on the program's data folder, or the reason there is none.
function mountSmallDisk(at) {
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=48m,mode=0700', 'tmpfs', at], { stdio: 'pipe' })
    return null
  } catch (e) {
    return String(e.stderr || e.message).trim()
  }
}

// Takes every byte the disk has left with a file beside the program's.
function fillUp(file) {
  const fd = openSync(file, 'w')
  const blocks = [Buffer.alloc(1 << 20, 'x'), Buffer.alloc(4096, 'x'), Buffer.alloc(1, 'x')]
  try {
    for (const block of blocks) {
      for (;;) {
        try {
          writeSync(fd, block)
        } catch (e) {
          if (e.code === 'ENOSPC') break
          throw e
        }
      }
    }
  } finally {
    closeSync(fd)
  }
}

const disk = {}
const folder = makeDataFolder()
disk.at = join(folder.root, 'data')
disk.why = mountSmallDisk(disk.at)
if (disk.why) folder.remove()

describe('a sale refused by a full disk names the data folder on the sales screen', { skip: disk.why ?? false }, () => {
  let program
  let driver
  let tea
  let cash

  const js = (script, ...args) => driver.executeScript(script, ...args)
  const text = (css) => js(`return document.querySelector(arguments[0])?.textContent.replace(/\\s+/g, ' ').trim() ?? null`, css)

  before(async () => {
    program = await startProgram(folder)
    driver = program.driver
    let owner
    let unit
    ;({ owner, unit, cash } = await basicShop(driver, PIN))
    tea = await invokeOk(driver, 'create_product', {
      name: 'Чай зелёный', barcode: null, unitId: unit.id, categoryId: null, price: '1000', minStock: '0', ageRestricted: false, isActive: true,
    })
    await invokeOk(driver, 'receive_goods', { supplierId: null, notes: null, lines: [{ productId: tea.id, quantity: '100', costPerUnit: '10' }] })
    await invokeOk(driver, 'open_shift', { userId: owner.id })
    await storeLogin(driver, owner.id, PIN)
    await js(`${APP}.$router.push('/pos')`)
    await poll(() => js(`return !!document.querySelector('[data-product]')`), 20000, 'the sales screen')
  })

  after(async () => {
    await program?.stop()
    rmSync(join(disk.at, 'owners-video.mkv'), { force: true })
    execFileSync('umount', ['-l', disk.at])
    folder.remove()
  })

  it('shows the mapped text and under it the sentence naming the folder, in every language', async () => {
    await js(
      `const cart = ${APP}.$pinia._s.get('cart'); cart.clearCart();
       cart.addItem({ productId: arguments[0].id, name: arguments[0].name, quantity: '1', pricePerUnit: arguments[0].price })`,
      tea,
    )
    fillUp(join(disk.at, 'owners-video.mkv'))
    // What the disk's pages the database already holds can still take is used up by writes of its own
    // first, so that the sale is the write that meets the full disk.
    for (let i = 0; i < 400; i++) {
      const answer = await pageCall(driver, 'invoke', 'create_unit', { name: `ед-${i}` })
      if (!answer.ok) break
    }
    const click = async (css) => (await driver.findElement({ css })).click()
    await click('[data-action="pay"]')
    await click(`[data-method="${cash.id}"] .method__head`)
    await click(`[data-method="${cash.id}"] [data-action="fill-total"]`)
    const dataDir = join(disk.at, 'kz.varno.pos')
    for (const locale of ['ru', 'kk', 'en']) {
      // Each language is refused afresh: the sale is tried again with the banner made in that language.
      await js(`${APP}.$i18n.locale = arguments[0]`, locale)
      await click('[data-action="clear-error"]').catch(() => {})
      await click('[data-action="complete"]')
      const banner = await poll(async () => {
        const shown = await text('[data-pos="error"] .error-banner__text')
        return shown?.startsWith(catalogText(locale, 'errors.disk_full')) ? shown : null
      }, 10000, `the refusal in ${locale}`)
      const detail = await text('[data-pos="error"] [data-test="error-detail"]')
      assert.ok(detail.includes(dataDir), `the detail names ${dataDir}: ${detail}`)
      assert.equal(banner, `${catalogText(locale, 'errors.disk_full')} ${detail}`)
      for (const [width, height] of [[1280, 800], [1100, 700]]) {
        await driver.manage().window().setRect({ width, height })
        await screenshot(driver, SUITE, `sale-refused-${locale}-${width}x${height}`)
      }
    }
    // The refused sale is not stored, and its cart stays on the screen.
    assert.equal(await js(`return ${APP}.$pinia._s.get('cart').items.length`), 1)
  })
})
