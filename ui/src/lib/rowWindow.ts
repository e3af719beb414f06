// The rows a scrolled table of fixed-height rows draws: those in view and `overscan` on each side, with
// the heights of the undrawn rows above and below, so the scroll bar stays that of the whole list.
export interface RowWindow {
  start: number
  end: number
  padTop: number
  padBottom: number
}

// `scrollTop` is how far the list's first row has gone above the top of the view (negative while the
// list starts lower down in it, or below it: then only the part of the view under the list's top holds
// rows, and a list below the view draws no more than its overscan).
export function rowWindow(
  scrollTop: number,
  viewHeight: number,
  rowHeight: number,
  total: number,
  overscan = 10,
): RowWindow {
  if (total <= 0 || rowHeight <= 0) return { start: 0, end: 0, padTop: 0, padBottom: 0 }
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight)
  const visible = Math.ceil(Math.max(0, viewHeight + Math.min(0, scrollTop)) / rowHeight) + 1
  const start = Math.min(total, Math.max(0, first - overscan))
  const end = Math.min(total, first + visible + overscan)
  return { start, end, padTop: start * rowHeight, padBottom: (total - end) * rowHeight }
}

// Where a list of fixed-height rows scrolled to `scrollTop` must scroll so that row `index` is wholly in
// view: unchanged when it already is, else just far enough (the row at the top or at the bottom).
export function scrollToShow(scrollTop: number, viewHeight: number, rowHeight: number, index: number): number {
  if (index < 0) return scrollTop
  const top = index * rowHeight
  if (top < scrollTop) return top
  if (top + rowHeight > scrollTop + viewHeight) return Math.max(0, top + rowHeight - viewHeight)
  return scrollTop
}
