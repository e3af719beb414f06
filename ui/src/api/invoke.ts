// The one way the front end calls a back-end command: a name and one object of camelCase arguments,
// answered with the command's JSON result or rejected with its error value (an {type, message} object or a
// plain text). The command wrappers of the screens are built on this function.
export class BridgeMissingError extends Error {
  constructor() {
    super('The desktop bridge is not available')
    this.name = 'BridgeMissingError'
  }
}

export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = globalThis.window?.varno
  if (!bridge) return Promise.reject(new BridgeMissingError())
  return bridge.invoke(name, args) as Promise<T>
}
