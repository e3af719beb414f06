// The shell's notices while a command runs, such as "restore.checking" once the owner has chosen the file
// to restore. Without the bridge (a plain browser, a unit test) none ever arrives.
export function onShellNotice(name: string, handler: () => void): () => void {
  const bridge = globalThis.window?.varno
  return bridge ? bridge.onNotice(name, handler) : () => {}
}
