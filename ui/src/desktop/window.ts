// The desktop framework's window operations, in a module of their own: only the shift guard needs them,
// and it loads them with import() when it first registers or exits.
import { BridgeMissingError, invokeRaw } from '../api/invoke'

export type CloseRequestedHandler = (event: { preventDefault(): void }) => void | Promise<void>

// While a handler is registered, a close request waits for it; a handler that calls preventDefault keeps
// the window open. Resolves to the function that removes the handler.
export function onCloseRequested(handler: CloseRequestedHandler): Promise<() => Promise<void>> {
  const bridge = globalThis.window?.varno
  if (!bridge) return Promise.reject(new BridgeMissingError())
  return bridge.onCloseRequested(handler)
}

// A close request as the title bar's button makes it, so a registered handler still sees it.
export async function closeWindow(): Promise<void> {
  await invokeRaw('window.close')
}

// Removes the window at once, past every handler.
export async function destroyWindow(): Promise<void> {
  await invokeRaw('window.destroy')
}
