// What the shell does around a cash shift: which shift dialog shows, the guard that stands between the
// user and logging out or closing the window while their shift is open, and the window's close-requested
// listener, held exactly while a shift is open. Plain state and functions; App makes the state reactive
// and hands in the window module (loaded on demand, so it stays out of the main chunk) and the session's
// operations.
import { errorText } from '../api/invoke'

export type PendingAction = 'none' | 'logout' | 'close-app'

export interface CloseRequestEvent {
  preventDefault(): void
}

// The part of the desktop window module the guard uses.
export interface WindowOps {
  onCloseRequested(handler: (event: CloseRequestEvent) => void | Promise<void>): Promise<() => Promise<void>>
  closeWindow(): Promise<void>
  destroyWindow(): Promise<void>
}

export interface ShellDialogState {
  openModalVisible: boolean
  closeModalVisible: boolean
  guardVisible: boolean
  pending: PendingAction
}

export interface ExitGuardDeps {
  loadWindow(): Promise<WindowOps>
  isShiftOpen(): boolean
  isLoggedIn(): boolean
  // Ends the session and goes to the login screen; rejects when either step fails.
  logout(): Promise<void>
  // The page's own window.close, the last resort when the framework cannot close the window.
  closePage(): void
  // Tells the user why the logout failed (a message dialog of the program's).
  tellFailure(text: string): void
  logError(message: string, error: unknown): void
}

export function initialDialogState(): ShellDialogState {
  return { openModalVisible: false, closeModalVisible: false, guardVisible: false, pending: 'none' }
}

export interface ExitGuard {
  readonly state: ShellDialogState
  routeChanged(path: string): void
  widgetOpenShift(): void
  widgetCloseShift(): void
  openModalDone(): void
  closeModalCancelled(): void
  closeModalClosed(): Promise<void>
  logoutRequested(): Promise<void>
  guardCloseAndExit(): void
  guardExitAnyway(): Promise<void>
  guardCancel(): void
  // Follows the shift store's isOpen: true keeps a listener registered, false keeps none.
  shiftOpenChanged(open: boolean): Promise<void>
  // App unmounted: no listener any more.
  dispose(): Promise<void>
  // The close-requested handler as registered with the window.
  onCloseRequested(event: CloseRequestEvent): Promise<void>
  runLogout(): Promise<void>
  runExit(): Promise<void>
}

// `state` is mutated in place, so a reactive object passed in makes every change visible to the screen.
export function createExitGuard(deps: ExitGuardDeps, state: ShellDialogState = initialDialogState()): ExitGuard {
  let wanted = false
  let removeListener: (() => Promise<void>) | null = null
  // Registration and removal run one after another, each reading what is wanted when its turn comes, so
  // flips of the shift state while a registration is pending end in exactly the state last asked for.
  let queue: Promise<void> = Promise.resolve()

  function enqueue(step: () => Promise<void>): Promise<void> {
    queue = queue.then(step, step)
    return queue
  }

  async function register(): Promise<void> {
    if (removeListener) return
    try {
      const ops = await deps.loadWindow()
      removeListener = await ops.onCloseRequested(guard.onCloseRequested)
    } catch (error) {
      // Without a listener the window simply closes without asking; nothing else is lost.
      console.warn('[Shift] close guard unavailable', error)
    }
  }

  async function unregister(): Promise<void> {
    const remove = removeListener
    removeListener = null
    if (!remove) return
    try {
      await remove()
    } catch (error) {
      console.warn('[Shift] close guard removal failed', error)
    }
  }

  function sync(): Promise<void> {
    return enqueue(() => (wanted ? register() : unregister()))
  }

  const guard: ExitGuard = {
    state,

    routeChanged(path) {
      if (path === '/pos' && deps.isLoggedIn() && !deps.isShiftOpen()) state.openModalVisible = true
    },

    widgetOpenShift() {
      state.openModalVisible = true
    },

    widgetCloseShift() {
      state.closeModalVisible = true
    },

    openModalDone() {
      state.openModalVisible = false
    },

    closeModalCancelled() {
      state.closeModalVisible = false
      state.pending = 'none'
    },

    async closeModalClosed() {
      state.closeModalVisible = false
      const action = state.pending
      state.pending = 'none'
      if (action === 'logout') await guard.runLogout()
      else if (action === 'close-app') await guard.runExit()
    },

    async logoutRequested() {
      if (deps.isShiftOpen()) {
        state.pending = 'logout'
        state.guardVisible = true
        return
      }
      await guard.runLogout()
    },

    guardCloseAndExit() {
      state.guardVisible = false
      state.closeModalVisible = true
    },

    async guardExitAnyway() {
      const action = state.pending
      state.pending = 'none'
      state.guardVisible = false
      if (action === 'logout') await guard.runLogout()
      else if (action === 'close-app') await guard.runExit()
    },

    guardCancel() {
      state.pending = 'none'
      state.guardVisible = false
    },

    shiftOpenChanged(open) {
      wanted = open
      return sync()
    },

    dispose() {
      wanted = false
      return sync()
    },

    async onCloseRequested(event) {
      if (!deps.isShiftOpen()) {
        // The shift was closed between the registration and this request: let the close go on.
        await enqueue(unregister)
        return
      }
      event.preventDefault()
      state.pending = 'close-app'
      state.guardVisible = true
    },

    async runLogout() {
      try {
        await deps.logout()
      } catch (error) {
        deps.logError('[FIX:session] logout failed', error)
        deps.tellFailure(errorText(error))
      }
    },

    async runExit() {
      // Removed first, so the close below is not intercepted by this page again.
      await enqueue(unregister)
      let ops: WindowOps
      try {
        ops = await deps.loadWindow()
      } catch {
        deps.closePage()
        return
      }
      try {
        await ops.closeWindow()
      } catch {
        try {
          await ops.destroyWindow()
        } catch {
          deps.closePage()
        }
      }
    },
  }

  return guard
}
