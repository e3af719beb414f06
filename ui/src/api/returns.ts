// Returning a whole sale and reading its return.
import { invokeCommand } from './invoke'
import type { CreateReturnPayment, ReturnDetail, SaleReturn } from './types'

export const returnsApi = {
  createReturn: (saleId: string, shiftId: string, payments: CreateReturnPayment[]) =>
    invokeCommand<ReturnDetail>('create_return', { saleId, shiftId, payments }),
  getReturnDetail: (returnId: string) => invokeCommand<ReturnDetail>('get_return_detail', { returnId }),
  // An empty list or the sale's one return.
  listSaleReturns: (saleId: string) => invokeCommand<SaleReturn[]>('list_sale_returns', { saleId }),
}
