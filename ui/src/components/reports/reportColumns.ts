// A column of a reports table: its share of the width and its heading.
export interface ReportColumn {
  // A share ("12%") or a fixed width; none for the column that takes what the others leave (the name).
  width?: string
  label: string
  // Right-aligned figures.
  num?: boolean
  // The heading's text as its tooltip too, for a heading a narrow column cuts.
  titled?: boolean
}

// A money column holds 9 999 999,99 ₸ in bold tabular figures, padding included, however narrow the window.
export const MONEY_WIDTH = '132px'
