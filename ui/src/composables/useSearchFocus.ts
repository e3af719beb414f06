// Where the sales screen's focus goes back to: the catalog rail's search field, on the next render, unless
// something that owns the keyboard is on screen (another tab, the payment panel). Each concern that can
// hold the keyboard says so with `blockWhile`.
import { nextTick, type Ref } from 'vue'

export interface SearchField {
  focusSearch(): void
}

export function useSearchFocus(field: Ref<SearchField | null>) {
  const blockers: Array<() => boolean> = []

  function blockWhile(blocked: () => boolean): void {
    blockers.push(blocked)
  }

  function focusSearch(): void {
    void nextTick(() => {
      if (!blockers.some((blocked) => blocked())) field.value?.focusSearch()
    })
  }

  return { focusSearch, blockWhile }
}

export type SearchFocus = ReturnType<typeof useSearchFocus>
