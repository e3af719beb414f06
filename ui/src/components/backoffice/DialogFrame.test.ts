// @vitest-environment happy-dom
// The dialog frame's backdrop: a press (the back office's look) or a click (the others) on the backdrop
// itself asks to close where the dialog may be left that way, never one inside the card; the card carries
// the hook and the attributes, the backdrop the layer and the classes given to it.
import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import { h } from 'vue'
import { createCatalogI18n } from '../../i18n'
import DialogFrame from './DialogFrame.vue'

afterEach(() => {
  document.body.innerHTML = ''
})

function mountFrame(props: Record<string, unknown>) {
  return mount(DialogFrame, {
    props: { name: 'receipt', layer: 'overDialog', backdropClass: 'receipt-print-target', ...props },
    attrs: { 'data-test': 'hook' },
    slots: { default: () => h('div', { class: 'card' }, [h('button', { class: 'inside' }, 'x')]) },
    attachTo: document.body,
    global: { plugins: [createCatalogI18n('ru')] },
  })
}

describe('DialogFrame', () => {
  const backdrop = '[data-dialog-frame]'
  it.each([
    ['the back office\'s backdrop, pressed', { look: 'office' }, backdrop, 'mousedown', 1],
    ['the back office\'s backdrop, left alone where it may not be', { look: 'office', dismissible: false }, backdrop, 'mousedown', 0],
    ['a sales screen dialog\'s backdrop, clicked', { look: 'bare' }, backdrop, 'click', 1],
    ['the receipt\'s backdrop, which leaves nothing', { look: 'bare', dismissible: false }, backdrop, 'click', 0],
    ['the card', { look: 'bare' }, '.card', 'click', 0],
    ['a button in the card', { look: 'office' }, '.inside', 'mousedown', 0],
  ])('%s asks to close as often as it should', (_what, props, css, type, closes) => {
    const wrapper = mountFrame(props)
    document.querySelector(css)!.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true }))
    expect(wrapper.emitted('close') ?? []).toHaveLength(closes)
    wrapper.unmount()
  })

  it('sits on the page body with its hook on the card and its layer and classes on the backdrop', () => {
    const wrapper = mountFrame({ look: 'bare' })
    const frame = document.body.querySelector(':scope > [data-dialog-frame]') as HTMLElement
    expect(frame.classList.contains('receipt-print-target')).toBe(true)
    expect(frame.style.zIndex).toBe('1100')
    const card = frame.querySelector('[data-dialog="receipt"]') as HTMLElement
    expect(card.dataset.test).toBe('hook')
    expect(card.getAttribute('aria-modal')).toBe('true')
    wrapper.unmount()
    expect(document.body.querySelector('[data-dialog-frame]')).toBeNull()
  })
})
