// Every API method against the command it must send: the name and the exact argument object that reaches
// the bridge (absent optionals as null, never left out), and what the method resolves to.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { authApi } from './auth'
import { backupApi } from './backup'
import { catalogApi } from './catalog'
import { demoApi } from './demo'
import { inventoryApi } from './inventory'
import { parkedApi } from './parked'
import { permissionsApi } from './permissions'
import { printApi, settingsApi } from './print'
import { reportsApi } from './reports'
import { returnsApi } from './returns'
import { salesApi } from './sales'
import { shiftApi } from './shift'
import type { ProductInput, SaleDetail, StoreSettings } from './types'

const answer = { answered: true }
let bridge: { invoke: ReturnType<typeof vi.fn>; framework: ReturnType<typeof vi.fn>; onCloseRequested: ReturnType<typeof vi.fn> }

beforeEach(() => {
  bridge = { invoke: vi.fn(async () => answer), framework: vi.fn(), onCloseRequested: vi.fn() }
  vi.stubGlobal('window', { varno: bridge })
})

afterEach(() => {
  vi.unstubAllGlobals()
})

const product: ProductInput = {
  name: 'Хлеб',
  barcode: '4870001',
  unitId: 'UN1',
  categoryId: 'C1',
  price: '250.50',
  minStock: '5',
  ageRestricted: false,
  isActive: true,
}
const productFields = { ...product }
const bareProduct: ProductInput = { name: 'Соль', unitId: 'UN1', price: '90', minStock: '0', ageRestricted: false, isActive: true }
const bareProductFields = { ...bareProduct, barcode: null, categoryId: null }

const detail: SaleDetail = {
  sale: { id: 'S1', shiftId: 'SH1', total: '500', createdAt: '2026-01-01T10:00:00Z', hasReturn: false, status: 'completed' },
  lines: [],
  payments: [],
}
const store: StoreSettings = { storeName: 'Дүкен', storeAddress: 'Алматы', storeIin: '123456789012', storePhone: '' }
const permissions = { screen_inventory: false, screen_reports: true }
const saleLine = { productId: 'P1', quantity: '1.5', pricePerUnit: '200' }
const salePayment = { paymentMethodId: 'M1', amount: '300', amountTendered: '500' }
const parkedLine = { productId: 'P1', name: 'Хлеб', quantity: '2', pricePerUnit: '250', lineTotal: '500' }
const refund = { paymentMethodId: 'M1', amount: '500' }

// [method, call, command, argument object, resolves to the answer (else to undefined)]
const cases: [string, () => Promise<unknown>, string, Record<string, unknown>, boolean][] = [
  ['authApi.getLoginInfo', () => authApi.getLoginInfo(), 'get_login_info', {}, true],
  ['authApi.logout', () => authApi.logout(), 'logout', {}, true],
  ['authApi.getUsers', () => authApi.getUsers(), 'get_users', {}, true],
  ['authApi.authenticate', () => authApi.authenticate('U1', '1234'), 'authenticate', { userId: 'U1', pin: '1234' }, true],
  ['authApi.getLockoutRemaining', () => authApi.getLockoutRemaining('U1'), 'get_pin_lockout_remaining', { userId: 'U1' }, true],
  ['authApi.setupInitialPin', () => authApi.setupInitialPin('U1', '0000'), 'setup_initial_pin', { userId: 'U1', newPin: '0000' }, true],
  [
    'authApi.createUser',
    () => authApi.createUser('U1', 'Айгуль', 'cashier', '1111'),
    'create_user',
    { callerId: 'U1', name: 'Айгуль', role: 'cashier', pin: '1111' },
    true,
  ],
  [
    'authApi.updateUser',
    () => authApi.updateUser('U1', 'U2', 'Айгуль Б.', 'cashier'),
    'update_user',
    { callerId: 'U1', id: 'U2', name: 'Айгуль Б.', role: 'cashier' },
    true,
  ],
  ['authApi.deleteUser', () => authApi.deleteUser('U1', 'U2'), 'delete_user', { callerId: 'U1', id: 'U2' }, true],
  ['authApi.changePin', () => authApi.changePin('U1', 'U2', '2222'), 'change_pin', { callerId: 'U1', id: 'U2', newPin: '2222' }, true],

  ['shiftApi.openShift', () => shiftApi.openShift('U1'), 'open_shift', { userId: 'U1' }, true],
  ['shiftApi.closeShift', () => shiftApi.closeShift('SH1'), 'close_shift', { shiftId: 'SH1' }, true],
  ['shiftApi.getCurrentShift', () => shiftApi.getCurrentShift('U1'), 'get_current_shift', { userId: 'U1' }, true],

  ['permissionsApi.getCashierPermissions', () => permissionsApi.getCashierPermissions(), 'get_cashier_permissions', {}, true],
  [
    'permissionsApi.updateCashierPermissions, only the two switches',
    () => permissionsApi.updateCashierPermissions('U1', { ...permissions, extra: 1 } as typeof permissions),
    'update_cashier_permissions',
    { callerId: 'U1', permissions },
    false,
  ],

  ['demoApi.checkFirstLaunch', () => demoApi.checkFirstLaunch(), 'check_first_launch', {}, true],
  ['demoApi.seedDemoData', () => demoApi.seedDemoData(), 'seed_demo_data', {}, true],

  ['catalogApi.getUnits', () => catalogApi.getUnits(), 'get_units', {}, true],
  ['catalogApi.createUnit', () => catalogApi.createUnit('шт'), 'create_unit', { name: 'шт' }, true],
  ['catalogApi.updateUnit', () => catalogApi.updateUnit('UN1', 'кг'), 'update_unit', { id: 'UN1', name: 'кг' }, true],
  ['catalogApi.deleteUnit', () => catalogApi.deleteUnit('UN1'), 'delete_unit', { id: 'UN1' }, true],
  ['catalogApi.getCategories', () => catalogApi.getCategories(), 'get_categories', {}, true],
  ['catalogApi.createCategory', () => catalogApi.createCategory('Напитки'), 'create_category', { name: 'Напитки' }, true],
  ['catalogApi.updateCategory', () => catalogApi.updateCategory('C1', 'Снеки'), 'update_category', { id: 'C1', name: 'Снеки' }, true],
  ['catalogApi.deleteCategory', () => catalogApi.deleteCategory('C1'), 'delete_category', { id: 'C1' }, true],
  ['catalogApi.getSuppliers', () => catalogApi.getSuppliers(), 'get_suppliers', {}, true],
  [
    'catalogApi.createSupplier',
    () => catalogApi.createSupplier('ТОО Нан', '+77010000000'),
    'create_supplier',
    { name: 'ТОО Нан', phone: '+77010000000' },
    true,
  ],
  ['catalogApi.createSupplier without a phone', () => catalogApi.createSupplier('ТОО Нан'), 'create_supplier', { name: 'ТОО Нан', phone: null }, true],
  [
    'catalogApi.updateSupplier',
    () => catalogApi.updateSupplier('SU1', 'ТОО Нан', '+77010000000'),
    'update_supplier',
    { id: 'SU1', name: 'ТОО Нан', phone: '+77010000000' },
    true,
  ],
  [
    'catalogApi.updateSupplier without a phone',
    () => catalogApi.updateSupplier('SU1', 'ТОО Нан'),
    'update_supplier',
    { id: 'SU1', name: 'ТОО Нан', phone: null },
    true,
  ],
  ['catalogApi.deleteSupplier', () => catalogApi.deleteSupplier('SU1'), 'delete_supplier', { id: 'SU1' }, true],
  ['catalogApi.getPaymentMethods', () => catalogApi.getPaymentMethods(), 'get_payment_methods', {}, true],
  [
    'catalogApi.createPaymentMethod',
    () => catalogApi.createPaymentMethod('Kaspi QR', false),
    'create_payment_method',
    { name: 'Kaspi QR', isCash: false },
    true,
  ],
  [
    'catalogApi.updatePaymentMethod',
    () => catalogApi.updatePaymentMethod('M1', 'Наличные', true, false),
    'update_payment_method',
    { id: 'M1', name: 'Наличные', isCash: true, isActive: false },
    true,
  ],
  ['catalogApi.deletePaymentMethod', () => catalogApi.deletePaymentMethod('M1'), 'delete_payment_method', { id: 'M1' }, true],
  ['catalogApi.getProducts', () => catalogApi.getProducts(), 'get_products', {}, true],
  ['catalogApi.getProduct', () => catalogApi.getProduct('P1'), 'get_product', { id: 'P1' }, true],
  ['catalogApi.createProduct', () => catalogApi.createProduct(product), 'create_product', productFields, true],
  [
    'catalogApi.createProduct without barcode or category',
    () => catalogApi.createProduct(bareProduct),
    'create_product',
    bareProductFields,
    true,
  ],
  ['catalogApi.updateProduct', () => catalogApi.updateProduct('P1', product), 'update_product', { id: 'P1', ...productFields }, true],
  [
    'catalogApi.updateProduct without barcode or category',
    () => catalogApi.updateProduct('P1', bareProduct),
    'update_product',
    { id: 'P1', ...bareProductFields },
    true,
  ],
  ['catalogApi.deleteProduct', () => catalogApi.deleteProduct('P1'), 'delete_product', { id: 'P1' }, true],

  ['inventoryApi.getStockLevels', () => inventoryApi.getStockLevels(), 'get_stock_levels', {}, true],
  ['inventoryApi.getAllStockLevels', () => inventoryApi.getAllStockLevels(), 'get_stock_levels', { includeInactive: true }, true],
  [
    'inventoryApi.receiveGoods, lines cut to the three keys',
    () =>
      inventoryApi.receiveGoods({
        supplierId: 'SU1',
        notes: 'утро',
        lines: [{ productId: 'P1', quantity: '10', costPerUnit: '120.5', name: 'Хлеб' } as never],
      }),
    'receive_goods',
    { supplierId: 'SU1', notes: 'утро', lines: [{ productId: 'P1', quantity: '10', costPerUnit: '120.5' }] },
    true,
  ],
  [
    'inventoryApi.receiveGoods without supplier or notes',
    () => inventoryApi.receiveGoods({ lines: [{ productId: 'P1', quantity: '1', costPerUnit: '0' }] }),
    'receive_goods',
    { supplierId: null, notes: null, lines: [{ productId: 'P1', quantity: '1', costPerUnit: '0' }] },
    true,
  ],
  [
    'inventoryApi.writeOff, lines cut to the two keys',
    () => inventoryApi.writeOff({ reason: 'бой', lines: [{ productId: 'P1', quantity: '0.5', unit: 'кг' } as never] }),
    'write_off',
    { reason: 'бой', lines: [{ productId: 'P1', quantity: '0.5' }] },
    true,
  ],
  [
    'inventoryApi.writeOff without a reason',
    () => inventoryApi.writeOff({ lines: [{ productId: 'P1', quantity: '2' }] }),
    'write_off',
    { reason: null, lines: [{ productId: 'P1', quantity: '2' }] },
    true,
  ],
  ['inventoryApi.listReceipts', () => inventoryApi.listReceipts(), 'list_receipts', {}, true],
  ['inventoryApi.getReceiptDetail', () => inventoryApi.getReceiptDetail('R1'), 'get_receipt_detail', { id: 'R1' }, true],
  ['inventoryApi.listWriteoffs', () => inventoryApi.listWriteoffs(), 'list_writeoffs', {}, true],
  ['inventoryApi.getWriteoffDetail', () => inventoryApi.getWriteoffDetail('W1'), 'get_writeoff_detail', { id: 'W1' }, true],

  ['settingsApi.getPosSettings', () => settingsApi.getPosSettings(), 'get_pos_settings', {}, true],
  ['settingsApi.updatePosSettings', () => settingsApi.updatePosSettings(false), 'update_pos_settings', { blockZeroStock: false }, true],
  ['settingsApi.getStoreSettings', () => settingsApi.getStoreSettings(), 'get_store_settings', {}, true],
  [
    'settingsApi.updateStoreSettings',
    () => settingsApi.updateStoreSettings('U1', store),
    'update_store_settings',
    { callerId: 'U1', settings: store },
    false,
  ],
  [
    'printApi.printEscpos',
    () => printApi.printEscpos('XP-58', detail, 58),
    'print_escpos_receipt',
    { port: 'XP-58', detail, paperWidth: 58 },
    true,
  ],
  [
    'printApi.printEscpos without a width',
    () => printApi.printEscpos('XP-58', detail),
    'print_escpos_receipt',
    { port: 'XP-58', detail, paperWidth: null },
    true,
  ],
  ['printApi.listPrinters', () => printApi.listPrinters(), 'list_printers', {}, true],

  [
    'salesApi.createSale',
    () => salesApi.createSale('SH1', [saleLine], [salePayment], false),
    'create_sale',
    { shiftId: 'SH1', lines: [saleLine], payments: [salePayment], allowNegativeStock: false },
    true,
  ],
  ['salesApi.listShiftSales', () => salesApi.listShiftSales('SH1'), 'list_shift_sales', { shiftId: 'SH1' }, true],
  ['salesApi.getSaleDetail', () => salesApi.getSaleDetail('S1'), 'get_sale_detail', { saleId: 'S1' }, true],
  ['salesApi.cancelSale', () => salesApi.cancelSale('S1', 'history'), 'cancel_sale', { saleId: 'S1', reason: 'history' }, true],
  ['salesApi.cancelSale with an empty reason', () => salesApi.cancelSale('S1', ''), 'cancel_sale', { saleId: 'S1', reason: null }, true],
  ['salesApi.cancelSale without a reason', () => salesApi.cancelSale('S1'), 'cancel_sale', { saleId: 'S1', reason: null }, true],

  [
    'returnsApi.createReturn',
    () => returnsApi.createReturn('S1', 'SH2', [refund]),
    'create_return',
    { saleId: 'S1', shiftId: 'SH2', payments: [refund] },
    true,
  ],
  ['returnsApi.getReturnDetail', () => returnsApi.getReturnDetail('RT1'), 'get_return_detail', { returnId: 'RT1' }, true],
  ['returnsApi.listSaleReturns', () => returnsApi.listSaleReturns('S1'), 'list_sale_returns', { saleId: 'S1' }, true],

  ['parkedApi.parkSale', () => parkedApi.parkSale(null, [parkedLine]), 'park_sale', { label: null, lines: [parkedLine] }, true],
  [
    'parkedApi.parkSale with a label',
    () => parkedApi.parkSale('стол 2', [parkedLine]),
    'park_sale',
    { label: 'стол 2', lines: [parkedLine] },
    true,
  ],
  ['parkedApi.listParkedSales', () => parkedApi.listParkedSales(), 'list_parked_sales', {}, true],
  ['parkedApi.getParkedSale', () => parkedApi.getParkedSale('PK1'), 'get_parked_sale', { id: 'PK1' }, true],
  ['parkedApi.deleteParkedSale', () => parkedApi.deleteParkedSale('PK1'), 'delete_parked_sale', { id: 'PK1' }, true],

  [
    'reportsApi.getRevenue',
    () => reportsApi.getRevenue('2026-01-01', '2026-01-31', 'U2'),
    'get_revenue_report',
    { from: '2026-01-01', to: '2026-01-31', cashierId: 'U2' },
    true,
  ],
  [
    'reportsApi.getRevenue for all cashiers',
    () => reportsApi.getRevenue('2026-01-01', '2026-01-31', ''),
    'get_revenue_report',
    { from: '2026-01-01', to: '2026-01-31', cashierId: null },
    true,
  ],
  [
    'reportsApi.getRevenueChart',
    () => reportsApi.getRevenueChart('2026-01-01', '2026-01-31', 'month', 'U2'),
    'get_revenue_chart',
    { from: '2026-01-01', to: '2026-01-31', groupBy: 'month', cashierId: 'U2' },
    true,
  ],
  [
    'reportsApi.getRevenueChart for all cashiers',
    () => reportsApi.getRevenueChart('2026-01-01', '2026-01-31', 'day'),
    'get_revenue_chart',
    { from: '2026-01-01', to: '2026-01-31', groupBy: 'day', cashierId: null },
    true,
  ],
  [
    'reportsApi.getProductsReport',
    () => reportsApi.getProductsReport('2026-01-01', '2026-01-02', null),
    'get_products_report',
    { from: '2026-01-01', to: '2026-01-02', cashierId: null },
    true,
  ],
  ['reportsApi.getStockReport', () => reportsApi.getStockReport(), 'get_stock_report', {}, true],
  [
    'reportsApi.listSalesHistory',
    () => reportsApi.listSalesHistory('2026-01-01', '2026-01-31', 'U2', 'M1', '100', '2500.5'),
    'list_sales_history',
    { from: '2026-01-01', to: '2026-01-31', cashierId: 'U2', paymentMethodId: 'M1', amountMin: '100', amountMax: '2500.5' },
    true,
  ],
  [
    'reportsApi.listSalesHistory without filters',
    () => reportsApi.listSalesHistory('2026-01-01', '2026-01-31', '', undefined, null, ''),
    'list_sales_history',
    { from: '2026-01-01', to: '2026-01-31', cashierId: null, paymentMethodId: null, amountMin: null, amountMax: null },
    true,
  ],

  ['backupApi.createBackup', () => backupApi.createBackup(), 'create_backup', {}, true],
  ['backupApi.autoBackup', () => backupApi.autoBackup(), 'auto_backup', {}, true],
  ['backupApi.getLastBackupInfo', () => backupApi.getLastBackupInfo(), 'get_last_backup_info', {}, true],
  ['backupApi.getBackupSpace', () => backupApi.getBackupSpace(), 'get_backup_space', {}, true],
  ['backupApi.restoreFromBackup', () => backupApi.restoreFromBackup(), 'restore_from_backup', {}, true],
]

describe('API objects', () => {
  it.each(cases)('%s', async (_method, call, command, args, keepsAnswer) => {
    const result = await call()
    expect(bridge.invoke).toHaveBeenCalledTimes(1)
    const [sentName, sentArgs] = bridge.invoke.mock.calls[0]
    expect(sentName).toBe(command)
    expect(sentArgs).toStrictEqual(args)
    // What crosses the bridge is JSON: no key may vanish on the way (an undefined value would).
    expect(JSON.parse(JSON.stringify(sentArgs))).toStrictEqual(args)
    if (keepsAnswer) expect(result).toBe(answer)
    else expect(result).toBeUndefined()
  })

  it('reject with the mapped error of a refused command', async () => {
    bridge.invoke.mockRejectedValueOnce({ type: 'Validation', message: 'Смена уже открыта' })
    await expect(shiftApi.openShift('U1')).rejects.toThrow('У вас уже есть открытая смена.')
  })
})
