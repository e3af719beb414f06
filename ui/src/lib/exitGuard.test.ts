// The shell's shift guard driven through sequences of events, over a scripted window module that records
// every registration, removal, close and destroy in one log with the session's calls, and delivers close
// requests to the handlers registered at that moment, as the desktop bridge does.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createExitGuard, type CloseRequestEvent, type ExitGuard, type ShellDialogState, type WindowOps } from './exitGuard'

interface Rig {
  guard: ExitGuard
  log: string[]
  shift: { open: boolean }
  // By registration, as the bridge keeps them: the same function registered twice is two listeners.
  active: Map<number, (event: CloseRequestEvent) => void | Promise<void>>
  maxActive: number
  failures: { load: boolean; listen: boolean; close: boolean; destroy: boolean; logout: boolean }
  // Holds every registration until released.
  gate: { hold: boolean; release: () => void }
  told: string[]
  errors: string[]
  // A close request as the title bar's button makes it; answers whether the window stays.
  requestClose(): Promise<'kept' | 'closed'>
}

function makeRig(start: { shiftOpen: boolean; loggedIn?: boolean }): Rig {
  const rig = {
    log: [] as string[],
    shift: { open: start.shiftOpen },
    active: new Map<number, (event: CloseRequestEvent) => void | Promise<void>>(),
    maxActive: 0,
    failures: { load: false, listen: false, close: false, destroy: false, logout: false },
    told: [] as string[],
    errors: [] as string[],
  } as Rig
  let waiting: (() => void)[] = []
  let nextId = 1
  rig.gate = {
    hold: false,
    release() {
      rig.gate.hold = false
      const pending = waiting
      waiting = []
      pending.forEach((go) => go())
    },
  }
  const ops: WindowOps = {
    async onCloseRequested(handler) {
      if (rig.gate.hold) await new Promise<void>((go) => waiting.push(go))
      if (rig.failures.listen) throw 'framework operation `window.listen_close_requested` is not allowed'
      rig.log.push('listen')
      const id = nextId++
      rig.active.set(id, handler)
      rig.maxActive = Math.max(rig.maxActive, rig.active.size)
      return async () => {
        rig.log.push('unlisten')
        rig.active.delete(id)
      }
    },
    async closeWindow() {
      rig.log.push('close')
      if (rig.failures.close) throw 'framework operation `window.close` is not allowed'
    },
    async destroyWindow() {
      rig.log.push('destroy')
      if (rig.failures.destroy) throw 'framework operation `window.destroy` is not allowed'
    },
  }
  rig.guard = createExitGuard({
    loadWindow: async () => {
      if (rig.failures.load) throw new TypeError('Failed to fetch dynamically imported module')
      return ops
    },
    isShiftOpen: () => rig.shift.open,
    isLoggedIn: () => start.loggedIn ?? true,
    logout: async () => {
      rig.log.push('logout')
      if (rig.failures.logout) throw new Error('Ошибка базы данных. Повторите попытку.')
    },
    closePage: () => rig.log.push('page.close'),
    tellFailure: (text) => rig.told.push(text),
    logError: (message) => rig.errors.push(message),
  })
  rig.requestClose = async () => {
    let prevented = false
    const event = { preventDefault: () => (prevented = true) }
    for (const handler of [...rig.active.values()]) await handler(event)
    return prevented ? 'kept' : 'closed'
  }
  return rig
}

// The shift store changing as the shift dialogs change it, and App's watcher passing it on.
async function setShift(rig: Rig, open: boolean) {
  rig.shift.open = open
  await rig.guard.shiftOpenChanged(open)
}

type Step =
  | 'close request kept'
  | 'close request lets go'
  | 'logout button'
  | 'widget close'
  | 'guard: close shift and exit'
  | 'guard: exit anyway'
  | 'guard: cancel'
  | 'shift closed'
  | 'modal: closed'
  | 'modal: cancel'
  | 'window module breaks'
  | 'shift cleared, watcher not yet told'

async function run(rig: Rig, step: Step) {
  const g = rig.guard
  switch (step) {
    case 'close request kept':
      return expect(await rig.requestClose()).toBe('kept')
    case 'close request lets go':
      return expect(await rig.requestClose()).toBe('closed')
    case 'logout button':
      return g.logoutRequested()
    case 'widget close':
      return g.widgetCloseShift()
    case 'guard: close shift and exit':
      return g.guardCloseAndExit()
    case 'guard: exit anyway':
      return g.guardExitAnyway()
    case 'guard: cancel':
      return g.guardCancel()
    // ShiftCloseModal after close_shift succeeded: it clears the shift store and shows the totals.
    case 'shift closed':
      return setShift(rig, false)
    case 'modal: closed':
      return g.closeModalClosed()
    case 'modal: cancel':
      return g.closeModalCancelled()
    case 'window module breaks':
      rig.failures.load = true
      return
    case 'shift cleared, watcher not yet told':
      rig.shift.open = false
      return
  }
}

const shown = (over: Partial<ShellDialogState>): ShellDialogState => ({
  openModalVisible: false,
  closeModalVisible: false,
  guardVisible: false,
  pending: 'none',
  ...over,
})

describe('the guard over a sequence of events', () => {
  beforeEach(() => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
  })
  afterEach(() => {
    vi.restoreAllMocks()
  })

  interface Case {
    name: string
    shiftOpen?: boolean
    fail?: Partial<Rig['failures']>
    steps: Step[]
    // After each listed step (by index), the dialog state.
    states?: Record<number, Partial<ShellDialogState>>
    log: string[]
  }

  const cases: Case[] = [
    {
      name: 'a close request with a shift open shows the guard; cancel keeps the window and the shift',
      steps: ['close request kept', 'guard: cancel'],
      states: { 0: { guardVisible: true, pending: 'close-app' }, 1: {} },
      log: ['listen'],
    },
    {
      name: 'after a cancel, exit without closing removes the listener, then closes the window',
      steps: ['close request kept', 'guard: cancel', 'close request kept', 'guard: exit anyway'],
      states: { 3: {} },
      log: ['listen', 'unlisten', 'close'],
    },
    {
      name: 'close shift and exit: the totals stay until the dialog is closed, then the window closes',
      steps: ['close request kept', 'guard: close shift and exit', 'shift closed', 'modal: closed'],
      states: {
        1: { closeModalVisible: true, pending: 'close-app' },
        2: { closeModalVisible: true, pending: 'close-app' },
        3: {},
      },
      log: ['listen', 'unlisten', 'close'],
    },
    {
      name: 'a failing shift close keeps the shift and does not exit; cancelling then drops the pending exit',
      // The close refused: the shift store is not touched and the dialog stays in its question.
      steps: ['close request kept', 'guard: close shift and exit', 'modal: cancel', 'widget close', 'shift closed', 'modal: closed'],
      states: {
        1: { closeModalVisible: true, pending: 'close-app' },
        2: {},
        3: { closeModalVisible: true },
        5: {},
      },
      log: ['listen', 'unlisten'],
    },
    {
      name: 'a close request while the guard asks about a logout turns it into an exit',
      steps: ['logout button', 'close request kept', 'guard: exit anyway'],
      states: { 0: { guardVisible: true, pending: 'logout' }, 1: { guardVisible: true, pending: 'close-app' } },
      log: ['listen', 'unlisten', 'close'],
    },
    {
      name: 'logout with a shift open asks first; exit anyway logs out and leaves the window',
      steps: ['logout button', 'guard: exit anyway'],
      states: { 0: { guardVisible: true, pending: 'logout' }, 1: {} },
      log: ['listen', 'logout'],
    },
    {
      name: 'logout with a shift open, closed first: logged out once the totals are dismissed',
      steps: ['logout button', 'guard: close shift and exit', 'shift closed', 'modal: closed'],
      states: { 1: { closeModalVisible: true, pending: 'logout' }, 3: {} },
      log: ['listen', 'unlisten', 'logout'],
    },
    {
      name: 'logout with no shift goes straight to the login screen',
      shiftOpen: false,
      steps: ['logout button'],
      states: { 0: {} },
      log: ['logout'],
    },
    {
      name: 'a plain shift close from the widget neither exits nor logs out',
      steps: ['widget close', 'shift closed', 'modal: closed', 'close request lets go'],
      states: { 0: { closeModalVisible: true }, 2: {} },
      log: ['listen', 'unlisten'],
    },
    {
      name: 'a request that finds the shift closed lets the close go on and removes the listener',
      steps: ['close request kept', 'guard: cancel', 'shift cleared, watcher not yet told', 'close request lets go'],
      states: { 3: {} },
      log: ['listen', 'unlisten'],
    },
    {
      name: 'a refused close is followed by a destroy',
      fail: { close: true },
      steps: ['close request kept', 'guard: exit anyway'],
      log: ['listen', 'unlisten', 'close', 'destroy'],
    },
    {
      name: 'a refused destroy leaves the page to close its window itself',
      fail: { close: true, destroy: true },
      steps: ['close request kept', 'guard: exit anyway'],
      log: ['listen', 'unlisten', 'close', 'destroy', 'page.close'],
    },
    {
      name: 'a window module that cannot be loaded for the exit leaves the page to close itself',
      steps: ['close request kept', 'window module breaks', 'guard: exit anyway'],
      log: ['listen', 'unlisten', 'page.close'],
    },
  ]

  it.each(cases)('$name', async ({ shiftOpen = true, fail = {}, steps, states = {}, log }) => {
    const rig = makeRig({ shiftOpen })
    await rig.guard.shiftOpenChanged(shiftOpen)
    Object.assign(rig.failures, fail)
    for (const [index, step] of steps.entries()) {
      await run(rig, step)
      if (states[index]) expect(rig.guard.state, `after "${step}"`).toEqual(shown(states[index]))
    }
    expect(rig.log).toEqual(log)
    expect(rig.told).toEqual([])
  })

  it('reports a refused logout on the console and in a message, and stays', async () => {
    const rig = makeRig({ shiftOpen: true })
    await rig.guard.shiftOpenChanged(true)
    rig.failures.logout = true
    await rig.guard.logoutRequested()
    await rig.guard.guardExitAnyway()
    expect(rig.errors).toEqual(['[FIX:session] logout failed'])
    expect(rig.told).toEqual(['Ошибка базы данных. Повторите попытку.'])
    expect(rig.guard.state).toEqual(shown({}))
    expect(rig.active.size).toBe(1)
  })

  it.each([
    ['logged in, no shift', true, false, true],
    ['logged in, shift open', true, true, false],
    ['logged out', false, false, false],
  ])('entering the sales screen %s: offers to open a shift = %s', (_name, loggedIn, shiftOpen, offered) => {
    const rig = makeRig({ shiftOpen, loggedIn })
    rig.guard.routeChanged('/inventory')
    expect(rig.guard.state.openModalVisible).toBe(false)
    rig.guard.routeChanged('/pos')
    expect(rig.guard.state.openModalVisible).toBe(offered)
    rig.guard.openModalDone()
    expect(rig.guard.state.openModalVisible).toBe(false)
  })
})

describe('the close-requested listener follows the open shift', () => {
  beforeEach(() => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
  })
  afterEach(() => {
    vi.restoreAllMocks()
  })

  const flips: [string, boolean[], number][] = [
    ['opened', [true], 1],
    ['opened twice', [true, true], 1],
    ['opened then closed', [true, false], 0],
    ['open, closed, open again', [true, false, true], 1],
    ['open, closed, open, closed', [true, false, true, false], 0],
    ['closed from the start', [false], 0],
  ]

  it.each(flips)('%s, each change settled: %i registered', async (_name, sequence, expected) => {
    const rig = makeRig({ shiftOpen: false })
    for (const open of sequence) await setShift(rig, open)
    expect(rig.active.size).toBe(expected)
    expect(rig.maxActive).toBeLessThanOrEqual(1)
  })

  it.each(flips)('%s, all while the first registration is pending: %i registered', async (_name, sequence, expected) => {
    const rig = makeRig({ shiftOpen: false })
    rig.gate.hold = true
    const settled = sequence.map((open) => {
      rig.shift.open = open
      return rig.guard.shiftOpenChanged(open)
    })
    rig.gate.release()
    await Promise.all(settled)
    expect(rig.active.size).toBe(expected)
    expect(rig.maxActive).toBeLessThanOrEqual(1)
    // Then a request finds exactly the one guard or none.
    expect(await rig.requestClose()).toBe(expected === 1 ? 'kept' : 'closed')
  })

  it('is removed when the shell goes away', async () => {
    const rig = makeRig({ shiftOpen: true })
    await setShift(rig, true)
    await rig.guard.dispose()
    expect(rig.active.size).toBe(0)
    expect(rig.log).toEqual(['listen', 'unlisten'])
  })

  it('a registration that fails leaves the window closing without the guard, and the next opening retries', async () => {
    const rig = makeRig({ shiftOpen: false })
    rig.failures.listen = true
    await setShift(rig, true)
    expect(rig.active.size).toBe(0)
    expect(await rig.requestClose()).toBe('closed')
    rig.failures.listen = false
    await setShift(rig, false)
    await setShift(rig, true)
    expect(rig.active.size).toBe(1)
  })
})
