// What the two stock document forms share: their lines with a product picker each (a new line's picker
// takes the focus, a product picked hands it on to that line's quantity, and Enter in the last line's last
// field adds the next line, so a whole document is typed without the mouse), and the save: the form's
// own check first, then the command, the dialog closed on success and the back end's refusal shown in it
// otherwise. Closing (Escape, the close icon, the backdrop) is the dialog's: it asks first while the form
// holds something typed.
import { nextTick, ref, type Ref } from 'vue'
import { errorText } from '../../api/invoke'
import { translate } from '../../i18n'

export interface Focusable {
  focus(): void
}

export function useStockDocument<Line>(options: {
  emptyLine: () => Line
  // The translation key of the first problem of the lines, or null when they may be sent.
  problem: (lines: Line[]) => string | null
  send: (lines: Line[]) => Promise<unknown>
  saved: () => void
  // The form's name in the log.
  name: string
}) {
  const lines = ref([]) as Ref<Line[]>
  const pickers = ref<(Focusable | null)[]>([])
  const quantities = ref<(HTMLInputElement | null)[]>([])
  const saving = ref(false)
  const error = ref('')

  async function addLine(): Promise<void> {
    lines.value.push(options.emptyLine())
    await nextTick()
    pickers.value[lines.value.length - 1]?.focus()
  }

  function removeLine(index: number): void {
    lines.value.splice(index, 1)
    pickers.value.splice(index, 1)
    quantities.value.splice(index, 1)
  }

  // Enter in a line's last field: on the last line it opens the next one.
  function lastFieldEnter(index: number, event: KeyboardEvent): void {
    if (event.isComposing || index !== lines.value.length - 1) return
    event.preventDefault()
    void addLine()
  }

  // A product was picked for the line: its quantity is what is typed next.
  async function picked(index: number): Promise<void> {
    await nextTick()
    const field = quantities.value[index]
    field?.focus()
    field?.select()
  }

  async function save(): Promise<void> {
    if (saving.value) return
    error.value = ''
    const problem = options.problem(lines.value)
    if (problem) {
      error.value = translate(problem)
      return
    }
    saving.value = true
    try {
      await options.send(lines.value)
      options.saved()
    } catch (e) {
      console.error(`[${options.name}] error`, e)
      error.value = errorText(e)
    } finally {
      saving.value = false
    }
  }

  // The form's lists it loads when it opens; a failure is shown like a refusal.
  async function loadWith(load: () => Promise<void>): Promise<void> {
    try {
      await load()
    } catch (e) {
      console.error(`[${options.name}] load error`, e)
      error.value = errorText(e)
    }
  }

  return { lines, pickers, quantities, saving, error, addLine, removeLine, lastFieldEnter, picked, save, loadWith }
}
