// A column of a reports table: its share of the width and its heading.
export interface ReportColumn {
  width: string
  label: string
  // Right-aligned figures.
  num?: boolean
  // The heading's text as its tooltip too, for a heading a narrow column cuts.
  titled?: boolean
}
