// Types the build knows about: Vite's client types, single-file components, and the desktop bridge that
// the program injects into the page before any of its scripts run.
/// <reference types="vite/client" />

declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}

interface VarnoBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>
  framework(operation: string, args?: Record<string, unknown>): Promise<unknown>
  onCloseRequested(handler: (event: { preventDefault(): void }) => void | Promise<void>): Promise<() => Promise<void>>
}

interface Window {
  varno?: VarnoBridge
}
