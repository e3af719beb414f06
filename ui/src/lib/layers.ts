// The stacking layers of what is drawn over a screen, by name: each number is both the z-index a dialog
// is drawn at and the layer it holds in the Escape stack (the highest layer's dialog closes first), so a
// dialog names its layer here and nowhere writes the number. No Vue here.
export const LAYERS = {
  // A dialog over a screen: the back office's dialogs and forms, the sales screen's dialogs, the shift
  // dialogs, a stored sale's detail, the question before a sale is cancelled.
  dialog: 1000,
  // A picker's open list, over the dialog that holds it.
  list: 1010,
  // A dialog over a dialog: the discard question over its form, a return over the sale's detail.
  overDialog: 1100,
  // The age check, over the sales screen's dialogs.
  ageCheck: 1200,
  // The shift question before the window closes, over whatever the screen shows.
  shiftGuard: 2000,
  // The demo data offer, over the shift dialog opened before it.
  demoOffer: 2500,
} as const

export type LayerName = keyof typeof LAYERS
