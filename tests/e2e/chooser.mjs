// Answers the GTK file chooser that a click in the page opens, with xdotool, as the backup suite does for
// the commands: the chooser is the new visible, unnamed, larger-than-a-pixel window of the program.
import { execFileSync } from 'node:child_process'
import { readdirSync, readFileSync } from 'node:fs'
import { poll, searchWindows, waitForWindow } from './harness.mjs'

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

// Runs `open` (which makes the page open a chooser), then presses `keys`, types `path` (if any) and
// presses `last` until the chooser is gone; the chooser checks a typed path in the background and may
// refuse its default button until then, so the last key may have to be pressed again. Returns what
// `open` returned (a call started over the bridge, for one).
export async function answerChooser(pid, open, { keys = [], path = null, last }) {
  const before = new Set(unnamedWindows(pid))
  const opened = () => unnamedWindows(pid).filter((w) => !before.has(w) && area(w) > 1)
  const answer = await open()
  const dialog = await poll(() => opened()[0], kDialogMs, 'the file chooser')
  execFileSync('xdotool', ['windowfocus', '--sync', dialog], { timeout: kDialogMs })
  for (const key of keys) execFileSync('xdotool', ['key', key])
  if (path) execFileSync('xdotool', ['type', '--delay', '5', path])
  await poll(
    async () => {
      if (opened().length === 0) return true
      execFileSync('xdotool', ['key', last])
      return poll(() => opened().length === 0, 500, 'a moment').catch(() => false)
    },
    kDialogMs,
    'the file chooser to close',
  )
  return answer
}

// A process's state letter and parent, or null once it is gone.
export function stat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8')
    const [state, parent] = text.slice(text.lastIndexOf(')') + 2).split(' ')
    return { state, parent: Number(parent) }
  } catch {
    return null
  }
}

export const running = (pid) => !['Z', 'X', undefined].includes(stat(pid)?.state)

export const childrenOf = (pid) =>
  readdirSync('/proc')
    .filter((n) => /^\d+$/.test(n) && stat(n)?.parent === pid)
    .map(Number)

// Ends these processes (after a restart the program is no longer the driver's) and waits until none runs.
export async function endAll(pids) {
  const signal = (name) => {
    for (const p of pids.filter(running)) {
      try {
        process.kill(p, name)
      } catch {
        // Ended meanwhile.
      }
    }
  }
  const ended = () => pids.every((p) => !running(p))
  signal('SIGTERM')
  await poll(ended, 30000, 'the processes to end').catch(() => signal('SIGKILL'))
  await poll(ended, 30000, 'the processes to be killed')
}
