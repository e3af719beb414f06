// The shell's notices to the page, such as "restore.checking" once the owner has chosen the file to
// restore. Their names stand once, in notices.json, which the program's build also turns into its C++
// header. Without the bridge (a plain browser, a unit test) none ever arrives.
import names from './notices.json'

export const NOTICES = names

export type NoticeName = (typeof names)[keyof typeof names]

export function onShellNotice(name: NoticeName, handler: () => void): () => void {
  const bridge = globalThis.window?.varno
  return bridge ? bridge.onNotice(name, handler) : () => {}
}
