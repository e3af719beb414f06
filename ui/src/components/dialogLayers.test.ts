// @vitest-environment happy-dom
// Each dialog holds the layer of the input stack (which gives it Escape) that it is drawn at: the open
// dialogs' layers equal the z-indexes of the frames on the page body; and each is named by its title.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { h, type Component } from 'vue'
import type { VueWrapper } from '@vue/test-utils'
import type { SaleDetail, SalesHistoryRow } from '../api/types'
import { openLevels } from '../composables/useInputLayer'
import { createCatalogI18n } from '../i18n'
import { LAYERS, type LayerName } from '../lib/inputStack'
import FormDialog from './backoffice/FormDialog.vue'
import HistorySaleModal from './history/HistorySaleModal.vue'
import ReturnModal from './history/ReturnModal.vue'
import CancelSaleDialog from './reports/CancelSaleDialog.vue'
import MessageDialog from './shell/MessageDialog.vue'
import ShiftFormDialog from './shift/ShiftFormDialog.vue'

let wrapper: VueWrapper | null = null

beforeEach(() => {
  window.varno = {
    invoke: async () => [],
    framework: async () => null,
    onCloseRequested: async () => async () => {},
    onNotice: () => () => {},
  }
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  delete (window as { varno?: unknown }).varno
  document.body.innerHTML = ''
})

const sale = { sale: { id: 'S-0001', total: '100.00' }, lines: [], payments: [] } as unknown as SaleDetail
const historyRow = {
  id: 'S-0001', createdAt: '2026-03-14T10:00:00Z', total: '100.00', cashierId: 'u', cashierName: 'U',
  hasReturn: false, status: 'completed', shiftStatus: 'open',
} as SalesHistoryRow
const shiftDialog = (layer: LayerName) => ({
  title: 'T', name: 'n', layer, width: 400, label: 'OK', action: 'ok', busy: false, error: '',
})

// [dialog, component, props, the layer it is drawn at]
const dialogs: [string, Component, Record<string, unknown>, LayerName][] = [
  ['a guarded back-office form', FormDialog, { title: 'T', label: 'OK', actionTest: 'ok', busy: false, error: '', guarded: true }, 'dialog'],
  ['the question before a sale is cancelled', CancelSaleDialog, { sale: historyRow, cancelling: false }, 'dialog'],
  ['a stored sale\'s detail', HistorySaleModal, { saleId: null, visible: true }, 'dialog'],
  ['a return over the sale', ReturnModal, { visible: true, saleDetail: sale, shiftId: 'SH' }, 'overDialog'],
  ['a shift dialog', ShiftFormDialog, shiftDialog('dialog'), 'dialog'],
  ['the demo offer', ShiftFormDialog, shiftDialog('demoOffer'), 'demoOffer'],
  ['a question of the program\'s own', MessageDialog, { text: 'Текущая корзина будет очищена.', name: 'q', confirmLabel: 'Да' }, 'overDialog'],
]

describe('dialog layers', () => {
  it.each(dialogs)('%s is drawn at the layer it holds, named by its title', async (_name, component, props, layer) => {
    wrapper = mount({ render: () => h(component, props) }, { global: { plugins: [createCatalogI18n('ru')] } })
    await flushPromises()
    const drawn = [...document.body.children]
      .map((e) => (e as HTMLElement).style?.zIndex)
      .filter((z) => z)
      .map(Number)
    expect(openLevels()).toEqual([LAYERS[layer]])
    expect(drawn).toEqual([LAYERS[layer]])
    const card = document.querySelector('[aria-modal="true"]')!
    const title = document.getElementById(card.getAttribute('aria-labelledby') ?? '')
    expect(title?.textContent?.trim(), 'named by its title').toBeTruthy()
    wrapper.unmount()
    wrapper = null
    expect(openLevels()).toEqual([])
  })
})
