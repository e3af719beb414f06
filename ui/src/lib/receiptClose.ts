// What closing a receipt on the sales screen does. A receipt reprinted from the history only goes away.
// Closing the receipt of the sale just finished readies the next cart; but the sale's own lines left the
// cart the moment it was stored, so whatever the cart holds by then is a cart started after it (a scan
// held while the sale was stored, goods added while its receipt could not be read and was fetched again).
// That cart keeps its lines, its payment and its age check: only with none is the checkout reset.
export type ReceiptClose = 'close-reprint' | 'ready-next-cart' | 'keep-later-cart'

export interface ReceiptCloseState {
  reprintOpen: boolean
  cartEmpty: boolean
}

export function receiptClose({ reprintOpen, cartEmpty }: ReceiptCloseState): ReceiptClose {
  if (reprintOpen) return 'close-reprint'
  return cartEmpty ? 'ready-next-cart' : 'keep-later-cart'
}
