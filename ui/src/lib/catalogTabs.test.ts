// The shared dialogs' routing: the active tab and the button decide the command and its exact argument
// object at the bridge.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { PaymentMethod, Supplier, Unit } from '../api/types'
import { deleteCatalog, editValuesOf, emptyEditValues, listCatalog, placeSaved, saveCatalog, type CatalogTab, type EditValues } from './catalogTabs'

let invoke: ReturnType<typeof vi.fn>
beforeEach(() => {
  invoke = vi.fn(async () => ({ id: 'NEW' }))
  vi.stubGlobal('window', { varno: { invoke, framework: vi.fn(), onCloseRequested: vi.fn() } })
})
afterEach(() => vi.unstubAllGlobals())

const values: EditValues = { id: 'X1', name: ' Касса ', phone: '', is_cash: true, is_active: false }
const withPhone: EditValues = { ...values, phone: '+7 700' }

type Action = 'list' | 'add' | 'edit' | 'delete'
// [tab, action, values, command, arguments]
const routes: [CatalogTab, Action, EditValues, string, Record<string, unknown>][] = [
  ['units', 'list', values, 'get_units', {}],
  ['units', 'add', values, 'create_unit', { name: ' Касса ' }],
  ['units', 'edit', values, 'update_unit', { id: 'X1', name: ' Касса ' }],
  ['units', 'delete', values, 'delete_unit', { id: 'X1' }],
  ['categories', 'list', values, 'get_categories', {}],
  ['categories', 'add', values, 'create_category', { name: ' Касса ' }],
  ['categories', 'edit', values, 'update_category', { id: 'X1', name: ' Касса ' }],
  ['categories', 'delete', values, 'delete_category', { id: 'X1' }],
  ['suppliers', 'list', values, 'get_suppliers', {}],
  ['suppliers', 'add', values, 'create_supplier', { name: ' Касса ', phone: null }],
  ['suppliers', 'add', withPhone, 'create_supplier', { name: ' Касса ', phone: '+7 700' }],
  ['suppliers', 'edit', values, 'update_supplier', { id: 'X1', name: ' Касса ', phone: null }],
  ['suppliers', 'edit', withPhone, 'update_supplier', { id: 'X1', name: ' Касса ', phone: '+7 700' }],
  ['suppliers', 'delete', values, 'delete_supplier', { id: 'X1' }],
  ['payment_methods', 'list', values, 'get_payment_methods', {}],
  ['payment_methods', 'add', values, 'create_payment_method', { name: ' Касса ', isCash: true }],
  ['payment_methods', 'edit', values, 'update_payment_method', { id: 'X1', name: ' Касса ', isCash: true, isActive: false }],
  ['payment_methods', 'delete', values, 'delete_payment_method', { id: 'X1' }],
]

describe('the catalog dialogs route by the active tab', () => {
  it.each(routes)('%s × %s → %s', async (tab, action, v, command, args) => {
    if (action === 'list') await listCatalog(tab)
    else if (action === 'delete') await deleteCatalog(tab, v.id)
    else await saveCatalog(tab, action === 'edit', v)
    expect(invoke).toHaveBeenCalledTimes(1)
    expect(invoke.mock.calls[0][0]).toBe(command)
    expect(invoke.mock.calls[0][1]).toStrictEqual(args)
  })
})

describe('edit values and the list after a save', () => {
  const unit: Unit = { id: 'U1', name: 'кг', created_at: '' }
  const supplier: Supplier = { id: 'S1', name: 'ТОО', phone: null, created_at: '' }
  const method: PaymentMethod = { id: 'M1', name: 'Карта', is_cash: false, is_active: false, created_at: '' }
  const cases: [string, Unit | Supplier | PaymentMethod, EditValues][] = [
    ['a unit', unit, { ...emptyEditValues(), id: 'U1', name: 'кг' }],
    ['a supplier without a phone shows an empty one', supplier, { ...emptyEditValues(), id: 'S1', name: 'ТОО', phone: '' }],
    ['a payment method keeps its flags', method, { ...emptyEditValues(), id: 'M1', name: 'Карта', is_cash: false, is_active: false }],
  ]
  it.each(cases)('%s', (_name, row, expected) => {
    expect(editValuesOf(row)).toEqual(expected)
  })

  it('a new row goes last, an edited one stays in its place', () => {
    const rows = [{ id: 'a', n: 1 }, { id: 'b', n: 2 }]
    expect(placeSaved(rows, { id: 'c', n: 0 }, false).map((r) => r.id)).toEqual(['a', 'b', 'c'])
    expect(placeSaved(rows, { id: 'a', n: 9 }, true)).toEqual([{ id: 'a', n: 9 }, { id: 'b', n: 2 }])
  })
})
