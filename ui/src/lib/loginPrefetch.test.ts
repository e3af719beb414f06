// The login screen's reads asked at start: the first screen gets those very answers, each once, and every
// other screen or second read asks the back end again; a failed read reaches the screen that takes it.
import { describe, expect, it, vi } from 'vitest'
import type { LoginInfo, User } from '../api/types'
import { createLoginPrefetch, type LoginReads } from './loginPrefetch'

const info: LoginInfo = { storeName: 'Береке', storeAddress: '', openShiftUserIds: [] }
const owner = { id: 'U1', name: 'Владелец' } as User

function backEnd(users: () => Promise<User[]> = async () => [owner]) {
  return {
    getLoginInfo: vi.fn<LoginReads['getLoginInfo']>(async () => info),
    getUsers: vi.fn<LoginReads['getUsers']>(users),
  }
}

describe('the login reads asked at start', () => {
  it('hands the first screen the answers asked at start, each once, and asks anew for everything after', async () => {
    const reads = backEnd()
    const prefetch = createLoginPrefetch(reads)
    prefetch.start()
    expect(reads.getLoginInfo).toHaveBeenCalledTimes(1)
    expect(reads.getUsers).toHaveBeenCalledTimes(1)

    const first = prefetch.take()
    await expect(first.getLoginInfo()).resolves.toBe(info)
    await expect(first.getUsers()).resolves.toEqual([owner])
    expect(reads.getLoginInfo).toHaveBeenCalledTimes(1)
    expect(reads.getUsers).toHaveBeenCalledTimes(1)

    // The same screen reading again, and the next login screen, reach the back end.
    await first.getUsers()
    const next = prefetch.take()
    await next.getLoginInfo()
    await next.getUsers()
    expect(reads.getLoginInfo).toHaveBeenCalledTimes(2)
    expect(reads.getUsers).toHaveBeenCalledTimes(3)
  })

  it('asks nothing ahead without a start, and hands a failed read to the screen that takes it', async () => {
    const plain = backEnd()
    expect(createLoginPrefetch(plain).take()).toBe(plain)

    const failing = backEnd(async () => Promise.reject(new Error('no users')))
    const prefetch = createLoginPrefetch(failing)
    prefetch.start()
    // The rejection waits, handled, until the screen takes it.
    await new Promise((resolve) => setTimeout(resolve, 0))
    await expect(prefetch.take().getUsers()).rejects.toThrow('no users')
  })
})
