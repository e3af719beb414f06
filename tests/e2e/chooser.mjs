// Answers the GTK file chooser that a click in the page opens, with xdotool, as the backup suite does for
// the commands: the chooser is the new visible, unnamed, larger-than-a-pixel window of the program.
import { execFileSync } from 'node:child_process'
import { readdirSync } from 'node:fs'
import { poll, processRunning, processStat, searchWindows, waitForWindow } from './harness.mjs'

export { processRunning as running, processStat as stat }

const kDialogMs = 60000
const quiet = ['ignore', 'pipe', 'ignore']

function unnamedWindows(pid) {
  return searchWindows('--onlyvisible', '--pid', String(pid), '--name', '^$')
}

function area(id) {
  try {
    const shell = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { stdio: quiet }).toString()
    return Number(/WIDTH=(\d+)/.exec(shell)[1]) * Number(/HEIGHT=(\d+)/.exec(shell)[1])
  } catch {
    return 0
  }
}

// The program's process id, from its main window.
export async function programPid() {
  return Number(execFileSync('xdotool', ['getwindowpid', await waitForWindow(kDialogMs, '--name', '^Varno POS$')]))
}

// Runs `open` (which makes the page open a chooser), then presses `keys`, types `path` (if any), presses
// `then` (keys after the path), waits `wait` ms with the chooser open, runs `whileOpen` (if given) and
// presses `last` until the chooser is gone; the chooser checks a typed path in the background and may
// refuse its default button until then, so the last key may have to be pressed again. Returns what
// `open` returned (a call started over the bridge, for one).
export async function answerChooser(pid, open, { keys = [], path = null, then = [], wait = 0, whileOpen = null, last }) {
  const before = new Set(unnamedWindows(pid))
  const opened = () => unnamedWindows(pid).filter((w) => !before.has(w) && area(w) > 1)
  const answer = await open()
  const dialog = await poll(() => opened()[0], kDialogMs, 'the file chooser')
  // Keys go to the chooser only while it is there: one that reached the main window once it had closed
  // could press a button of the page.
  const open_ = () => opened().includes(dialog)
  const refocus = () => {
    try {
      execFileSync('xdotool', ['windowfocus', '--sync', dialog], { timeout: 5000, stdio: quiet })
    } catch {
      // Gone meanwhile: nothing left to answer.
    }
  }
  const press = (key) => open_() && execFileSync('xdotool', ['key', key])
  const typeAll = () => {
    for (const key of keys) press(key)
    if (path && open_()) execFileSync('xdotool', ['type', '--delay', '5', path])
  }
  execFileSync('xdotool', ['windowfocus', '--sync', dialog], { timeout: kDialogMs })
  typeAll()
  for (const key of then) {
    await new Promise((r) => setTimeout(r, 300))
    press(key)
  }
  if (wait) await new Promise((r) => setTimeout(r, wait))
  if (whileOpen) await whileOpen()
  if ((then.length || wait || whileOpen) && open_()) refocus()
  // On a busy machine a typed key can get lost: after a few presses that leave the chooser open, the
  // keys and the path are typed again. A press is given two seconds to close the chooser before the next.
  let presses = 0
  await poll(
    async () => {
      if (!open_()) return true
      if (++presses % 5 === 0 && (keys.length || path)) {
        refocus()
        typeAll()
      }
      press(last)
      return poll(() => !open_(), 2000, 'a moment').catch(() => false)
    },
    kDialogMs,
    'the file chooser to close',
  )
  return answer
}

export const childrenOf = (pid) =>
  readdirSync('/proc')
    .filter((n) => /^\d+$/.test(n) && processStat(n)?.parent === pid)
    .map(Number)

// Closes every chooser the program has open (Escape until each is gone); answers how many there were.
export async function closeChoosers(pid) {
  const open = () => unnamedWindows(pid).filter((w) => area(w) > 1)
  const found = open().length
  await poll(
    async () => {
      const [dialog] = open()
      if (!dialog) return true
      try {
        execFileSync('xdotool', ['windowfocus', '--sync', dialog], { timeout: 5000, stdio: quiet })
        execFileSync('xdotool', ['key', 'Escape'])
      } catch {
        // Gone meanwhile.
      }
      return poll(() => !open().includes(dialog), 2000, 'a moment').catch(() => false)
    },
    kDialogMs,
    'the open choosers to close',
  )
  return found
}
