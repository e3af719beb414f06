// What the two stock document forms share: their lines with a product picker each (a new line's picker
// takes the focus, a product picked hands it on to that line's quantity, and Enter in the last line's last
// field adds the next line, so a whole document is typed without the mouse), and the save: the empty
// lines at the end left out, the form's own check of the rest, then the command, the dialog closed on
// success and the back end's refusal shown in it otherwise. A line's refusal is shown under that line,
// with its field marked. Closing (Escape, the close icon, the backdrop) is the dialog's: it asks first
// while the form holds something typed.
import { nextTick, ref, type Ref } from 'vue'
import { errorDetail, errorText } from '../../api/invoke'
import { translate } from '../../i18n'
import { withoutTrailingEmpty, type DocumentProblem, type LineField } from '../../lib/stockDocuments'

export interface LinePicker {
  focus(): void
  // What its field holds, typed or chosen.
  text(): string
}

// The refusal of one line: which line and field, its message key, and which attempt refused it (a new
// refusal of the same line is shown, and brought into view, again).
export interface LineRefusal {
  line: number
  field: LineField
  key: string
  attempt: number
}

export function useStockDocument<Line>(options: {
  emptyLine: () => Line
  // Whether a line holds nothing at all, given what its picker's field holds.
  isEmpty: (line: Line, pickerText: string) => boolean
  // The first problem of the lines, or null when they may be sent.
  problem: (lines: Line[]) => DocumentProblem | null
  send: (lines: Line[]) => Promise<unknown>
  saved: () => void
  // The form's name in the log.
  name: string
}) {
  const lines = ref([]) as Ref<Line[]>
  const pickers = ref<(LinePicker | null)[]>([])
  const quantities = ref<(HTMLInputElement | null)[]>([])
  const saving = ref(false)
  // A refusal of the whole form (no lines, the back end's), shown under the lines.
  const error = ref('')
  // The back end's sentence naming what it refused, under the error.
  const detail = ref('')
  const refused = ref<LineRefusal | null>(null)
  let attempts = 0

  // Whether `field` of line `index` is the one refused.
  const marked = (index: number, field: LineField) => refused.value?.line === index && refused.value.field === field

  async function addLine(): Promise<void> {
    lines.value.push(options.emptyLine())
    await nextTick()
    pickers.value[lines.value.length - 1]?.focus()
  }

  function removeLine(index: number): void {
    // The lines below move up: a refusal shown for one of them no longer points at it.
    refused.value = null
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
    detail.value = ''
    refused.value = null
    attempts += 1
    const kept = withoutTrailingEmpty(lines.value, (line, index) => options.isEmpty(line, pickers.value[index]?.text() ?? ''))
    const problem = options.problem(kept)
    if (problem) {
      if (problem.line !== undefined && problem.field !== undefined)
        refused.value = { line: problem.line, field: problem.field, key: problem.key, attempt: attempts }
      else error.value = translate(problem.key)
      return
    }
    saving.value = true
    try {
      await options.send(kept)
      options.saved()
    } catch (e) {
      console.error(`[${options.name}] error`, e)
      error.value = errorText(e)
      detail.value = errorDetail(e)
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
      detail.value = errorDetail(e)
    }
  }

  return { lines, pickers, quantities, saving, error, detail, refused, marked, addLine, removeLine, lastFieldEnter, picked, save, loadWith }
}
