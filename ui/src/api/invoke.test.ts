// The invoke wrapper: passes the call through to the bridge unchanged and hands back its answer or its
// rejection as they are.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { BridgeMissingError, invoke } from './invoke'

function installBridge(impl: (name: string, args?: Record<string, unknown>) => Promise<unknown>) {
  const bridge = { invoke: vi.fn(impl), framework: vi.fn(), onCloseRequested: vi.fn() }
  vi.stubGlobal('window', { varno: bridge })
  return bridge
}

afterEach(() => {
  vi.unstubAllGlobals()
})

describe('invoke', () => {
  it('passes the name and arguments and resolves with the answer', async () => {
    const bridge = installBridge(async () => ({ id: 'u1' }))
    await expect(invoke('get_user', { userId: 'u1' })).resolves.toEqual({ id: 'u1' })
    expect(bridge.invoke).toHaveBeenCalledWith('get_user', { userId: 'u1' })
  })

  it('sends an empty object when no arguments are given', async () => {
    const bridge = installBridge(async () => null)
    await expect(invoke('logout')).resolves.toBeNull()
    expect(bridge.invoke).toHaveBeenCalledWith('logout', {})
  })

  it.each([
    ['an AppError object', { type: 'Validation', message: 'bad' }],
    ['a plain text', 'Command nope not found'],
  ])('rejects with %s unchanged', async (_label, error) => {
    installBridge(async () => {
      throw error
    })
    await expect(invoke('nope')).rejects.toEqual(error)
  })

  it('rejects when the page runs outside the program', async () => {
    vi.stubGlobal('window', {})
    await expect(invoke('logout')).rejects.toBeInstanceOf(BridgeMissingError)
  })
})
