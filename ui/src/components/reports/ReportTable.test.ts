// @vitest-environment happy-dom
// A long reports table draws only the rows in view of the page that scrolls it, each with its place in
// the whole list, and keeps the space of the rest above and below. The page's geometry is faked: the
// table body stands `bodyTop` px below the top of the page's view, rows are 40 px high.
import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import ReportTable from './ReportTable.vue'

const ROW = 40
const VIEW = 600
const TOTAL = 500
let bodyTop = 0

beforeEach(() => {
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    const top = this.tagName === 'TBODY' ? bodyTop : 0
    const height = this.tagName === 'TR' ? ROW : 0
    return { top, bottom: top + height, left: 0, right: 0, width: 0, height, x: 0, y: top, toJSON: () => ({}) }
  })
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(() => VIEW)
})
afterEach(() => vi.restoreAllMocks())

const rows = Array.from({ length: TOTAL }, (_, i) => ({ id: `r${i}` }))

// How often the `row` slot has drawn each row.
const drawings = new Map<string, number>()

function mountPage() {
  drawings.clear()
  const Page = defineComponent(() => () =>
    h('div', { class: 'page', style: 'overflow-y: auto' }, [
      h(
        ReportTable<{ id: string }>,
        { columns: [{ width: '100%', label: '#' }], rows, rowKey: (row: { id: string }) => row.id },
        {
          row: ({ row, index }: { row: { id: string }; index: number }) => {
            drawings.set(row.id, (drawings.get(row.id) ?? 0) + 1)
            return h('tr', { 'data-row': row.id }, [h('td', String(index + 1))])
          },
        },
      ),
    ]),
  )
  return mount(Page, { attachTo: document.body })
}

async function scrollTo(page: ReturnType<typeof mountPage>, top: number) {
  bodyTop = top
  page.find('.page').element.dispatchEvent(new Event('scroll'))
  await nextTick()
  await nextTick()
}

const drawn = (page: ReturnType<typeof mountPage>) => page.findAll('tr[data-row]').map((r) => r.attributes('data-row'))
const pads = (page: ReturnType<typeof mountPage>) =>
  page.findAll('tr[data-row-pad]').map((r) => (r.element as HTMLElement).style.height)

describe('a long reports table', () => {
  it.each([
    // name, where the body stands, the first and last row drawn, the pads above and below
    // Only the lower 300 px of the view hold rows: 8 of them, one more and the overscan.
    ['the list starts lower down the page', 300, 0, 18, [`${(TOTAL - 19) * ROW}px`]],
    ['scrolled 2000 px into the list', -2000, 40, 75, [`${40 * ROW}px`, `${(TOTAL - 76) * ROW}px`]],
    ['scrolled to its end', -(TOTAL * ROW - VIEW), 475, 499, [`${475 * ROW}px`]],
  ])('%s: draws the rows in view with their places in the list', async (_name, top, first, last, padHeights) => {
    bodyTop = 0
    const page = mountPage()
    await nextTick()
    await scrollTo(page, top)
    const ids = drawn(page)
    expect(ids[0]).toBe(`r${first}`)
    expect(ids[ids.length - 1]).toBe(`r${last}`)
    expect(ids).toHaveLength(last - first + 1)
    expect(page.find('tr[data-row] td').text()).toBe(String(first + 1))
    expect(pads(page)).toEqual(padHeights)
    page.unmount()
  })

  it('hidden while a load runs, keeps the rows it drew for when it shows again', async () => {
    const page = mountPage()
    await scrollTo(page, -2000)
    // A body that is not drawn has no boxes, and its place reads as the page's top.
    vi.spyOn(Element.prototype, 'getClientRects').mockImplementation(() => [] as unknown as DOMRectList)
    await scrollTo(page, 0)
    expect(drawn(page)[0]).toBe('r40')
    page.unmount()
  })

  it('scrolled back to the top, draws the first rows again', async () => {
    const page = mountPage()
    await scrollTo(page, -2000)
    expect(drawn(page)[0]).toBe('r40')
    await scrollTo(page, 0)
    expect(drawn(page)[0]).toBe('r0')
    expect(pads(page)).toHaveLength(1)
    page.unmount()
  })

  it('scrolled by a step, draws only the rows it brings into view', async () => {
    const page = mountPage()
    await scrollTo(page, -2000)
    const before = new Map(drawings)
    await scrollTo(page, -2000 - 3 * ROW)
    const drawnAgain = [...drawings].filter(([id, n]) => n !== (before.get(id) ?? 0)).map(([id]) => id).sort()
    expect(drawnAgain).toEqual(['r76', 'r77', 'r78'])
    page.unmount()
  })
})
