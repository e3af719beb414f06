// The login screen's two reads, asked the moment the program's start-up is over rather than once the screen
// has mounted and drawn its clock: they are answered while the application mounts, so the screen's first
// frame already has its cards. Every start shows the login screen first (the router's guard lets nobody
// further without a login), so the first login screen takes them; every later one asks again.
import { authApi } from '../api/auth'
import type { LoginInfo, User } from '../api/types'

export interface LoginReads {
  getLoginInfo(): Promise<LoginInfo>
  getUsers(): Promise<User[]>
}

export interface LoginPrefetch {
  // Asks both reads now.
  start(): void
  // The reads of one login screen: the answers asked at start for the first one (each once), the back
  // end's own calls for every other.
  take(): LoginReads
}

export function createLoginPrefetch(reads: LoginReads): LoginPrefetch {
  let asked: { info: Promise<LoginInfo> | null; users: Promise<User[]> | null } | null = null
  return {
    start() {
      const info = reads.getLoginInfo()
      const users = reads.getUsers()
      // A failure is the screen's to show, once it takes the read; until then it is no unhandled rejection.
      info.catch(() => undefined)
      users.catch(() => undefined)
      asked = { info, users }
    },
    take() {
      const first = asked
      asked = null
      if (!first) return reads
      return {
        getLoginInfo() {
          const info = first.info ?? reads.getLoginInfo()
          first.info = null
          return info
        },
        getUsers() {
          const users = first.users ?? reads.getUsers()
          first.users = null
          return users
        },
      }
    },
  }
}

// The page's one: started by the entry once the start-up is over, taken by each login screen.
export const loginPrefetch = createLoginPrefetch(authApi)
