// A long table draws only the rows in view (and some on each side): the rows above and below are one
// empty row each, as tall as the rows they stand for, so the scroll bar is that of the whole list. The
// table may scroll itself or sit in a page that scrolls; either way the rows shown follow the scroll.
import { computed, nextTick, onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue'
import { rowWindow } from '../lib/rowWindow'

export interface RowWindowOptions {
  // The element the rows are drawn in (a table's tbody).
  body: Ref<HTMLElement | null>
  // The element that scrolls; without it, the nearest ancestor of the body that scrolls.
  scroller?: Ref<HTMLElement | null>
  // The height of every row; without it, that of the first row drawn, guessed until one is.
  rowHeight?: number
}

// Until a row has been drawn; a little less than a row of the tables, so a first screen is never short.
const GUESSED_ROW_HEIGHT = 32

function scrollingAncestor(element: HTMLElement | null): HTMLElement | null {
  for (let node = element?.parentElement ?? null; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY
    if (overflow === 'auto' || overflow === 'scroll') return node
  }
  return null
}

export function useRowWindow<T>(rows: () => readonly T[], options: RowWindowOptions) {
  const offset = ref(0)
  const viewHeight = ref(800)
  const rowHeight = ref(options.rowHeight ?? GUESSED_ROW_HEIGHT)
  let scroller: HTMLElement | null = null
  let resize: ResizeObserver | null = null

  function measure(): void {
    const body = options.body.value
    // A body that is not drawn (its table hidden while a load runs) has no place to measure: the window
    // stays where it was, so the rows drawn when the table shows again are those that were in view.
    if (!scroller || !body || body.getClientRects().length === 0) return
    // How far the first row has gone above the top of the scroller's view.
    offset.value = scroller.getBoundingClientRect().top + scroller.clientTop - body.getBoundingClientRect().top
    viewHeight.value = scroller.clientHeight
    if (options.rowHeight === undefined) {
      const drawn = body.querySelector(':scope > tr:not([data-row-pad])')
      const height = drawn ? drawn.getBoundingClientRect().height : 0
      if (height > 0) rowHeight.value = height
    }
  }

  onMounted(() => {
    scroller = options.scroller?.value ?? scrollingAncestor(options.body.value)
    scroller?.addEventListener('scroll', measure, { passive: true })
    // A change of the window's size, or a table shown again after it was hidden, moves the rows in view.
    resize = new ResizeObserver(measure)
    if (scroller) resize.observe(scroller)
    if (options.body.value) resize.observe(options.body.value)
    measure()
  })
  // A body drawn later (after a loading line) is watched from then on.
  watch(options.body, (next, previous) => {
    if (previous) resize?.unobserve(previous)
    if (next) resize?.observe(next)
    void nextTick(measure)
  })
  onBeforeUnmount(() => {
    scroller?.removeEventListener('scroll', measure)
    resize?.disconnect()
  })
  // New rows (another load, another filter) may stand elsewhere: measured again once drawn.
  watch(rows, () => void nextTick(measure))

  const windowed = computed(() => rowWindow(offset.value, viewHeight.value, rowHeight.value, rows().length))
  const shown = computed(() => rows().slice(windowed.value.start, windowed.value.end))
  return { windowed, shown, measure }
}
