// @vitest-environment happy-dom
// The sales screen's dialog frame: only a press on the backdrop itself asks to close, never one inside the
// card, and the backdrop carries the hook, the layer and a print class given to it.
import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import { h } from 'vue'
import PosOverlay from './PosOverlay.vue'

afterEach(() => {
  document.body.innerHTML = ''
})

function mountFrame() {
  return mount(PosOverlay, {
    props: { name: 'receipt', layer: 'overDialog' },
    attrs: { class: 'receipt-print-target' },
    slots: { default: () => h('div', { class: 'card' }, [h('button', { class: 'inside' }, 'x')]) },
    attachTo: document.body,
  })
}

describe('PosOverlay', () => {
  it.each([
    ['the backdrop', '[data-dialog="receipt"]', 1],
    ['the card', '.card', 0],
    ['a button in the card', '.inside', 0],
  ])('a click on %s asks to close %i time(s)', async (_what, css, closes) => {
    const wrapper = mountFrame()
    ;(document.querySelector(css) as HTMLElement).click()
    expect(wrapper.emitted('close') ?? []).toHaveLength(closes)
    wrapper.unmount()
  })

  it('sits on the page body with its hook, layer and print class', () => {
    const wrapper = mountFrame()
    const backdrop = document.body.querySelector(':scope > [data-dialog="receipt"]') as HTMLElement
    expect(backdrop.classList.contains('receipt-print-target')).toBe(true)
    expect(backdrop.style.zIndex).toBe('1100')
    wrapper.unmount()
  })
})
