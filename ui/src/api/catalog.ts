// The reference lists and the products. Every write is the owner's; the commands trim and check names and
// refuse deleting a row that is still in use.
import { invokeCommand } from './invoke'
import type { Category, PaymentMethod, Product, ProductInput, Supplier, Unit } from './types'

// The eight product fields in the order the commands read them, absent optionals as null.
function productFields(product: ProductInput) {
  return {
    name: product.name,
    barcode: product.barcode ?? null,
    unitId: product.unitId,
    categoryId: product.categoryId ?? null,
    price: product.price,
    minStock: product.minStock,
    ageRestricted: product.ageRestricted,
    isActive: product.isActive,
  }
}

export const catalogApi = {
  getUnits: () => invokeCommand<Unit[]>('get_units'),
  createUnit: (name: string) => invokeCommand<Unit>('create_unit', { name }),
  updateUnit: (id: string, name: string) => invokeCommand<Unit>('update_unit', { id, name }),
  deleteUnit: (id: string) => invokeCommand('delete_unit', { id }),

  getCategories: () => invokeCommand<Category[]>('get_categories'),
  createCategory: (name: string) => invokeCommand<Category>('create_category', { name }),
  updateCategory: (id: string, name: string) => invokeCommand<Category>('update_category', { id, name }),
  deleteCategory: (id: string) => invokeCommand('delete_category', { id }),

  getSuppliers: () => invokeCommand<Supplier[]>('get_suppliers'),
  createSupplier: (name: string, phone?: string | null) =>
    invokeCommand<Supplier>('create_supplier', { name, phone: phone ?? null }),
  updateSupplier: (id: string, name: string, phone?: string | null) =>
    invokeCommand<Supplier>('update_supplier', { id, name, phone: phone ?? null }),
  deleteSupplier: (id: string) => invokeCommand('delete_supplier', { id }),

  getPaymentMethods: () => invokeCommand<PaymentMethod[]>('get_payment_methods'),
  createPaymentMethod: (name: string, isCash: boolean) =>
    invokeCommand<PaymentMethod>('create_payment_method', { name, isCash }),
  updatePaymentMethod: (id: string, name: string, isCash: boolean, isActive: boolean) =>
    invokeCommand<PaymentMethod>('update_payment_method', { id, name, isCash, isActive }),
  deletePaymentMethod: (id: string) => invokeCommand('delete_payment_method', { id }),

  getProducts: () => invokeCommand<Product[]>('get_products'),
  getProduct: (id: string) => invokeCommand<Product>('get_product', { id }),
  createProduct: (product: ProductInput) => invokeCommand<Product>('create_product', productFields(product)),
  updateProduct: (id: string, fields: ProductInput) =>
    invokeCommand<Product>('update_product', { id, ...productFields(fields) }),
  deleteProduct: (id: string) => invokeCommand('delete_product', { id }),
}
