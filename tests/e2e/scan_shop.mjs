// What the scanning suites share: a scanner's and a hand's key gaps, the selectors and readers of the sales
// screen they check, and a shop open on the sales screen with products to scan and a shift of the owner.
import { APP, invokeOk, poll, screenshot, startShop, storeLogin } from './harness.mjs'

export const PIN = '1234'
export const UNKNOWN = '4870009999998'
// A scanner's key gap, and a hand's.
export const SCANNER = 20
export const HAND = 150
export const SEARCH = '[data-pos-search]'
export const SIZES = [
  [1280, 800],
  [1100, 700],
]

export const shown = (driver, css) =>
  driver.executeScript(
    `const e = document.querySelector(arguments[0]); return e ? e.textContent.replace(/[\\s\\u00a0\\u202f]+/g, ' ').trim() : null`,
    css,
  )
export const valueOf = (driver, css) => driver.executeScript(`return document.querySelector(arguments[0])?.value ?? null`, css)
export const cartLines = (driver) =>
  driver.executeScript(`return ${APP}.$pinia._s.get('cart').items.map((l) => [l.name, l.quantity])`)
export const click = async (driver, css) => (await driver.findElement({ css })).click()
export const pill = (driver) => shown(driver, '[data-pos="scanner"]')

// Screenshots of the screen as it is, at both window sizes, the window then back at 1280x800.
export async function atBothSizes(driver, suite, name) {
  for (const [width, height] of SIZES) {
    await driver.manage().window().setRect({ width, height })
    await screenshot(driver, suite, `${name}-${width}x${height}`)
  }
  await driver.manage().window().setRect({ width: 1280, height: 800 })
}

// The detail of the newest of `stored` (a shift's sales as `list_shift_sales` answers them).
export function newestSale(driver, stored) {
  const newest = stored.reduce((a, b) => (a.createdAt > b.createdAt || (a.createdAt === b.createdAt && a.id > b.id) ? a : b))
  return invokeOk(driver, 'get_sale_detail', { saleId: newest.id })
}

// A shop on the sales screen, the owner logged in with a shift open, and `products` ({ key: [name, barcode,
// price] }) made and received, 100 of each. Answers the shop with `made` (the products by key) and `shift`.
export async function openScanShop(products) {
  const shop = await startShop(PIN)
  const { driver, owner, unit } = shop
  const made = {}
  for (const [key, [name, barcode, price]] of Object.entries(products))
    made[key] = await invokeOk(driver, 'create_product', {
      name,
      barcode,
      unitId: unit.id,
      categoryId: null,
      price,
      minStock: '0',
      ageRestricted: false,
      isActive: true,
    })
  await invokeOk(driver, 'receive_goods', {
    supplierId: null,
    notes: null,
    lines: Object.values(made).map((p) => ({ productId: p.id, quantity: '100', costPerUnit: '300' })),
  })
  const shift = await invokeOk(driver, 'open_shift', { userId: owner.id })
  await storeLogin(driver, owner.id, PIN)
  await driver.executeScript(`${APP}.$router.push('/pos')`)
  await poll(() => driver.executeScript(`return !!document.querySelector('[data-product]')`), 20000, 'the sales screen')
  return { ...shop, made, shift }
}
