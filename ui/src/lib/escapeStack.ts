// The dialogs open at a time, in the order they opened: Escape belongs to the one on top. A dialog that
// opens again goes back on top; one that closes leaves the stack wherever it stood.
export interface EscapeEntry {
  close(): void
}

export interface EscapeStack {
  push(entry: EscapeEntry): void
  remove(entry: EscapeEntry): void
  // Closes the dialog on top; answers whether there was one.
  closeTop(): boolean
  size(): number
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
      const top = open.at(-1)
      if (!top) return false
      top.close()
      return true
    },
    size: () => open.length,
  }
}
