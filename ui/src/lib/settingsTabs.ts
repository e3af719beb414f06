// The settings screen's menu, the receipt printer's two stored choices and the test receipt. No Vue here.
import type { SaleDetail } from '../api/types'

export interface MenuEntry {
  key: string
  label: string
  icon: string
  ownerOnly: boolean
}

export const MENU: readonly MenuEntry[] = [
  { key: 'units', label: 'units.title', icon: 'tag', ownerOnly: false },
  { key: 'categories', label: 'categories.title', icon: 'list', ownerOnly: false },
  { key: 'suppliers', label: 'suppliers.title', icon: 'truck', ownerOnly: false },
  { key: 'payment_methods', label: 'payment_methods.title', icon: 'credit-card', ownerOnly: false },
  { key: 'language', label: 'settings.language', icon: 'globe', ownerOnly: false },
  { key: 'store', label: 'settings.store.tab', icon: 'building', ownerOnly: true },
  { key: 'pos', label: 'settings.pos.title', icon: 'shopping-cart', ownerOnly: true },
  { key: 'users', label: 'settings.users', icon: 'users', ownerOnly: true },
  { key: 'permissions', label: 'permissions.tab_title', icon: 'shield', ownerOnly: true },
  { key: 'printer', label: 'settings.printer.title', icon: 'print', ownerOnly: true },
  { key: 'backup', label: 'settings.backup', icon: 'save', ownerOnly: true },
]

export function menuFor(isOwner: boolean): MenuEntry[] {
  return MENU.filter((e) => isOwner || !e.ownerOnly)
}

export const PRINTER_PORT_KEY = 'printer_port'
export const PAPER_WIDTH_KEY = 'printer_paper_width'
export const PAPER_WIDTHS = [58, 80] as const

type Store = Pick<Storage, 'getItem' | 'setItem'>

function storage(): Store | null {
  try {
    return globalThis.localStorage ?? null
  } catch {
    return null
  }
}

// The stored port ("" when none) and width (80 when none; null when what is stored is no whole number,
// so the list shows no choice).
export function readPrinterChoice(store: Store | null = storage()): { port: string; width: number | null } {
  let port = ''
  let width: number | null = 80
  try {
    port = store?.getItem(PRINTER_PORT_KEY) ?? ''
    const stored = store?.getItem(PAPER_WIDTH_KEY) ?? null
    if (stored !== null) width = /^\s*\d+\s*$/.test(stored) ? Number.parseInt(stored, 10) : null
  } catch {
    // Nothing stored can be read: the defaults hold.
  }
  return { port, width }
}

export function writePrinterChoice(port: string, width: number | null, store: Store | null = storage()): void {
  store?.setItem(PRINTER_PORT_KEY, port)
  store?.setItem(PAPER_WIDTH_KEY, width === null ? '' : String(width))
}

// A one-line receipt that shows the printer works; nothing of it is stored.
export function testSaleDetail(now: Date): SaleDetail {
  return {
    sale: { id: 'test', shiftId: 'test', total: '0.00', createdAt: now.toISOString(), hasReturn: false, status: 'completed' },
    lines: [
      {
        id: 't1',
        saleId: 'test',
        productId: 'p1',
        productName: 'TEST',
        unitName: 'шт',
        quantity: '1.00',
        pricePerUnit: '0.00',
        lineTotal: '0.00',
        productBarcode: null,
      },
    ],
    payments: [],
  }
}
