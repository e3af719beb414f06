// Types the build knows about: Vite's client types, single-file components, and the desktop bridge that
// the program injects into the page before any of its scripts run.
/// <reference types="vite/client" />

declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}

// The bridge's shape is declared once, beside the script itself.
type VarnoBridge = import('./bridge/bridge').VarnoBridge

interface Window {
  varno?: VarnoBridge
}
