// Carts put aside in the database, shared by every user until restored or deleted.
import { invokeCommand } from './invoke'
import type { CreateParkedSaleLine, ParkedSaleLine, ParkedSaleSummary } from './types'

export const parkedApi = {
  parkSale: (label: string | null | undefined, lines: CreateParkedSaleLine[]) =>
    invokeCommand<ParkedSaleSummary>('park_sale', { label: label ?? null, lines }),
  // Newest first.
  listParkedSales: () => invokeCommand<ParkedSaleSummary[]>('list_parked_sales'),
  // The parked lines by id; an empty list when the cart no longer exists.
  getParkedSale: (id: string) => invokeCommand<ParkedSaleLine[]>('get_parked_sale', { id }),
  deleteParkedSale: (id: string) => invokeCommand('delete_parked_sale', { id }),
}
