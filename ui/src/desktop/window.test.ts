// The window operations and the version query: the framework operations they send, and their failures
// left unmapped, as the shift guard needs them (a refused close is followed by a destroy).
import { afterEach, describe, expect, it, vi } from 'vitest'
import { appVersion } from '../api/app'
import { BridgeMissingError } from '../api/invoke'
import { closeWindow, destroyWindow, onCloseRequested } from './window'

function installBridge(framework: (operation: string, args?: Record<string, unknown>) => Promise<unknown>) {
  const unlisten = vi.fn(async () => {})
  const bridge = { invoke: vi.fn(), framework: vi.fn(framework), onCloseRequested: vi.fn(async () => unlisten) }
  vi.stubGlobal('window', { varno: bridge })
  return { bridge, unlisten }
}

afterEach(() => {
  vi.unstubAllGlobals()
})

describe('window operations', () => {
  it.each<[string, string, () => Promise<unknown>, unknown]>([
    ['closeWindow', 'window.close', closeWindow, undefined],
    ['destroyWindow', 'window.destroy', destroyWindow, undefined],
    ['appVersion', 'app.version', appVersion, '1.1.2'],
  ])('%s sends %s', async (_name, operation, call, result) => {
    const { bridge } = installBridge(async (op) => (op === 'app.version' ? '1.1.2' : null))
    await expect(call()).resolves.toBe(result)
    expect(bridge.framework).toHaveBeenCalledWith(operation, {})
    expect(bridge.invoke).not.toHaveBeenCalled()
  })

  it('registers the close handler with the bridge and hands back its removal', async () => {
    const { bridge, unlisten } = installBridge(async () => null)
    const handler = vi.fn()
    const remove = await onCloseRequested(handler)
    expect(bridge.onCloseRequested).toHaveBeenCalledWith(handler)
    await remove()
    expect(unlisten).toHaveBeenCalledTimes(1)
  })

  it('rejects a refused close with the framework text itself', async () => {
    installBridge(async () => {
      throw 'framework operation `window.close` is not allowed'
    })
    await expect(closeWindow()).rejects.toBe('framework operation `window.close` is not allowed')
  })

  it.each<[string, () => Promise<unknown>]>([
    ['onCloseRequested', () => onCloseRequested(() => {})],
    ['closeWindow', closeWindow],
    ['destroyWindow', destroyWindow],
    ['appVersion', appVersion],
  ])('%s rejects outside the program', async (_name, call) => {
    vi.stubGlobal('window', {})
    await expect(call()).rejects.toBeInstanceOf(BridgeMissingError)
  })
})
