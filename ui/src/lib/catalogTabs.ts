// The four reference-list tabs of the settings screen share one add/edit dialog and one delete dialog;
// the tab active when a button is pressed decides the command. The routing lives here as one table.
import { catalogApi } from '../api/catalog'
import type { Category, PaymentMethod, Supplier, Unit } from '../api/types'

export const CATALOG_TABS = ['units', 'categories', 'suppliers', 'payment_methods'] as const
export type CatalogTab = (typeof CATALOG_TABS)[number]
export type CatalogRow = Unit | Category | Supplier | PaymentMethod

export function isCatalogTab(key: string): key is CatalogTab {
  return (CATALOG_TABS as readonly string[]).includes(key)
}

export interface EditValues {
  id: string
  name: string
  phone: string
  is_cash: boolean
  is_active: boolean
}

export function emptyEditValues(): EditValues {
  return { id: '', name: '', phone: '', is_cash: false, is_active: true }
}

export function editValuesOf(row: CatalogRow): EditValues {
  const values = { ...emptyEditValues(), id: row.id, name: row.name }
  if ('phone' in row) values.phone = row.phone ?? ''
  if ('is_cash' in row) {
    values.is_cash = row.is_cash
    values.is_active = row.is_active
  }
  return values
}

const phoneOrNull = (v: EditValues) => (v.phone === '' ? null : v.phone)

interface TabCommands {
  list: () => Promise<CatalogRow[]>
  add: (v: EditValues) => Promise<CatalogRow>
  edit: (v: EditValues) => Promise<CatalogRow>
  remove: (id: string) => Promise<unknown>
}

const commands: Record<CatalogTab, TabCommands> = {
  units: {
    list: () => catalogApi.getUnits(),
    add: (v) => catalogApi.createUnit(v.name),
    edit: (v) => catalogApi.updateUnit(v.id, v.name),
    remove: (id) => catalogApi.deleteUnit(id),
  },
  categories: {
    list: () => catalogApi.getCategories(),
    add: (v) => catalogApi.createCategory(v.name),
    edit: (v) => catalogApi.updateCategory(v.id, v.name),
    remove: (id) => catalogApi.deleteCategory(id),
  },
  suppliers: {
    list: () => catalogApi.getSuppliers(),
    add: (v) => catalogApi.createSupplier(v.name, phoneOrNull(v)),
    edit: (v) => catalogApi.updateSupplier(v.id, v.name, phoneOrNull(v)),
    remove: (id) => catalogApi.deleteSupplier(id),
  },
  payment_methods: {
    list: () => catalogApi.getPaymentMethods(),
    add: (v) => catalogApi.createPaymentMethod(v.name, v.is_cash),
    edit: (v) => catalogApi.updatePaymentMethod(v.id, v.name, v.is_cash, v.is_active),
    remove: (id) => catalogApi.deletePaymentMethod(id),
  },
}

export const listCatalog = (tab: CatalogTab) => commands[tab].list()

export const saveCatalog = (tab: CatalogTab, isEdit: boolean, values: EditValues) =>
  isEdit ? commands[tab].edit(values) : commands[tab].add(values)

export const deleteCatalog = (tab: CatalogTab, id: string) => commands[tab].remove(id)

// The list after a save: an edit replaces the row of its id, an addition goes last (no re-sorting until
// the tab is opened again).
export function placeSaved<T extends { id: string }>(rows: readonly T[], saved: T, isEdit: boolean): T[] {
  if (!isEdit) return [...rows, saved]
  return rows.map((r) => (r.id === saved.id ? saved : r))
}

// Per tab: its title, its "new" label and the columns after the name.
export const catalogTabText: Record<CatalogTab, { title: string; add: string; columns: string[] }> = {
  units: { title: 'units.title', add: 'units.new', columns: [] },
  categories: { title: 'categories.title', add: 'categories.new', columns: [] },
  suppliers: { title: 'suppliers.title', add: 'suppliers.new', columns: ['catalog.phone'] },
  payment_methods: {
    title: 'payment_methods.title',
    add: 'payment_methods.new',
    columns: ['catalog.is_cash', 'catalog.is_active'],
  },
}
