// The catalog's reference lists and products, the product form's input, and the demo data's counts, in
// the back end's snake_case (the input in camelCase).
import type { DecimalText, UtcText } from './scalars'

export interface Unit {
  id: string
  name: string
  created_at: UtcText
}

export interface Category {
  id: string
  name: string
  created_at: UtcText
}

export interface Supplier {
  id: string
  name: string
  phone: string | null
  created_at: UtcText
}

export interface PaymentMethod {
  id: string
  name: string
  is_cash: boolean
  is_active: boolean
  created_at: UtcText
}

export interface Product {
  id: string
  name: string
  barcode: string | null
  unit_id: string
  unit_name: string
  category_id: string | null
  category_name: string | null
  avg_cost: DecimalText
  price: DecimalText
  min_stock: DecimalText
  age_restricted: boolean
  is_active: boolean
  created_at: UtcText
  // Sale line rows naming the product, over all sales.
  sales_count: number
}

// The eight fields that create_product and update_product take.
export interface ProductInput {
  name: string
  barcode?: string | null
  unitId: string
  categoryId?: string | null
  price: DecimalText
  minStock: DecimalText
  ageRestricted: boolean
  isActive: boolean
}

export interface DemoSeedResult {
  categories: number
  units: number
  payment_methods: number
}
