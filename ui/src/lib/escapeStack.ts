// The dialogs open at a time: Escape belongs to the one on top, the one of the highest layer (its
// stacking order on the page), and among those of one layer the one opened last. A dialog that opens
// again goes back on top of its layer; one that closes leaves the stack wherever it stood.
export interface EscapeEntry {
  close(): void
  layer?: number
}

export interface EscapeStack {
  push(entry: EscapeEntry): void
  remove(entry: EscapeEntry): void
  // Closes the dialog on top; answers whether there was one.
  closeTop(): boolean
  size(): number
  // The layers of the open dialogs, in the order they were opened.
  layers(): number[]
}

export function createEscapeStack(): EscapeStack {
  const open: EscapeEntry[] = []
  const remove = (entry: EscapeEntry) => {
    const at = open.indexOf(entry)
    if (at >= 0) open.splice(at, 1)
  }
  return {
    push(entry) {
      remove(entry)
      open.push(entry)
    },
    remove,
    closeTop() {
      let top: EscapeEntry | undefined
      for (const entry of open) if (!top || (entry.layer ?? 0) >= (top.layer ?? 0)) top = entry
      if (!top) return false
      top.close()
      return true
    },
    size: () => open.length,
    layers: () => open.map((entry) => entry.layer ?? 0),
  }
}
