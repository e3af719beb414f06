// The owner's product dialogs on the inventory screen: the create or edit form and the delete
// confirmation. An accepted change is applied to the list in place (an edited row keeps its stock, a new
// product comes last with stock "0"; the list is sorted again only by its next load); a refusal stays in
// the dialog with its values.
import { ref, type ShallowRef } from 'vue'
import { catalogApi } from '../api/catalog'
import { errorText } from '../api/invoke'
import { runDialogAction } from '../lib/backofficeCalls'
import { emptyProductForm, productFormOf, productInput, type ProductRow } from '../lib/inventory'

export function useProductEditing(products: ShallowRef<ProductRow[]>, saved: () => void) {
  const productDialog = ref({ open: false, isEdit: false, saving: false, error: '', errorDetail: '' })
  const productForm = ref(emptyProductForm())
  const deleteDialog = ref({ open: false, id: '', name: '', loading: false, error: '', errorDetail: '' })

  function openNewProduct(): void {
    productForm.value = emptyProductForm()
    productDialog.value = { open: true, isEdit: false, saving: false, error: '', errorDetail: '' }
  }

  function openEditProduct(row: ProductRow): void {
    productForm.value = productFormOf(row)
    productDialog.value = { open: true, isEdit: true, saving: false, error: '', errorDetail: '' }
  }

  async function saveProduct(): Promise<void> {
    const dialog = productDialog.value
    const done = await runDialogAction(dialog, 'saving', async () => {
      const input = productInput(productForm.value)
      if (dialog.isEdit) {
        const updated = await catalogApi.updateProduct(productForm.value.id, input)
        products.value = products.value.map((p) => (p.id === updated.id ? { ...updated, current_stock: p.current_stock } : p))
      } else {
        const created = await catalogApi.createProduct(input)
        products.value = [...products.value, { ...created, current_stock: '0' }]
      }
    }, errorText)
    if (done) saved()
  }

  function openDelete(row: ProductRow): void {
    deleteDialog.value = { open: true, id: row.id, name: row.name, loading: false, error: '', errorDetail: '' }
  }

  async function confirmDelete(): Promise<void> {
    const dialog = deleteDialog.value
    await runDialogAction(dialog, 'loading', async () => {
      await catalogApi.deleteProduct(dialog.id)
      products.value = products.value.filter((p) => p.id !== dialog.id)
    }, errorText)
  }

  return { productDialog, productForm, deleteDialog, openNewProduct, openEditProduct, saveProduct, openDelete, confirmDelete }
}
