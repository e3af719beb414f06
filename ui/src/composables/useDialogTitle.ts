// The title that names a dialog (its `aria-labelledby`): the dialog frame makes the id and draws the title
// itself when it is given one; a dialog that draws its own title row (the sales screen's, a question
// without a header) puts the id on its title with `useDialogTitle()`.
import { inject, provide, useId, type InjectionKey } from 'vue'

const TITLE: InjectionKey<string> = Symbol('dialog title')

// For the frame: the id of its title, given to what it holds.
export function provideDialogTitle(): string {
  const id = useId()
  provide(TITLE, id)
  return id
}

// For the content of a dialog: the id its title carries.
export function useDialogTitle(): string | undefined {
  return inject(TITLE, undefined)
}
