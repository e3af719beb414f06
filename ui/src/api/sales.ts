// Recording, reading and cancelling sales.
import { invokeCommand } from './invoke'
import type {
  CancelSaleResult,
  CreateSaleLine,
  CreateSalePayment,
  CreateSaleResult,
  SaleDetail,
  SaleRecord,
} from './types'

export const salesApi = {
  // allowNegativeStock only reaches the back end's log; the POS setting decides the stock check.
  createSale: (shiftId: string, lines: CreateSaleLine[], payments: CreateSalePayment[], allowNegativeStock: boolean) =>
    invokeCommand<CreateSaleResult>('create_sale', { shiftId, lines, payments, allowNegativeStock }),
  // The shift's completed sales, newest first.
  listShiftSales: (shiftId: string) => invokeCommand<SaleRecord[]>('list_shift_sales', { shiftId }),
  getSaleDetail: (saleId: string) => invokeCommand<SaleDetail>('get_sale_detail', { saleId }),
  cancelSale: (saleId: string, reason?: string | null) =>
    invokeCommand<CancelSaleResult>('cancel_sale', { saleId, reason: reason ? reason : null }),
}
