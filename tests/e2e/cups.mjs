// A private CUPS server for the suites, as tests/print/cups_sandbox.h starts one for the print tests:
// cupsd in the foreground with its own configuration, spool and log folders, listening on a domain socket
// in a temporary folder; CUPS_SERVER points libcups (lpadmin, and the program started after it) there.
// Also a loopback listener that plays the printer behind a raw queue.
import { execFileSync, spawn } from 'node:child_process'
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import net from 'node:net'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { inStartTurn, poll } from './harness.mjs'

const cupsd = '/usr/sbin/cupsd'
const lpadmin = '/usr/sbin/lpadmin'

export const cupsAvailable = () => existsSync(cupsd) && existsSync(lpadmin)

function accepting(socket) {
  return new Promise((resolve) => {
    const c = net.connect(socket, () => {
      c.end()
      resolve(true)
    })
    c.on('error', () => resolve(false))
  })
}

// Starts cupsd; answers { socket, env, addRawQueue(name, port), errorLog(), stop() }.
export async function startCups() {
  const root = mkdtempSync(join(tmpdir(), 'varno-cups-'))
  const dir = join(root, 'cups')
  for (const sub of ['root', 'spool/tmp', 'log', 'cache', 'state']) mkdirSync(join(dir, sub), { recursive: true })
  // The backends run as the lp user: the folders must be open for traversal.
  chmodSync(root, 0o755)
  chmodSync(dir, 0o755)
  const socket = join(dir, 'cups.sock')
  writeFileSync(
    join(dir, 'cupsd.conf'),
    `Listen ${socket}\nLogLevel warn\nWebInterface No\nBrowsing No\nMaxJobs 0\n` +
      '<Location />\n  Order allow,deny\n  Allow all\n</Location>\n' +
      '<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n',
  )
  writeFileSync(
    join(dir, 'cups-files.conf'),
    `ServerRoot ${dir}/root\nRequestRoot ${dir}/spool\nTempDir ${dir}/spool/tmp\nCacheDir ${dir}/cache\n` +
      `StateDir ${dir}/state\nAccessLog ${dir}/log/access_log\nErrorLog ${dir}/log/error_log\n` +
      `PageLog ${dir}/log/page_log\nSystemGroup root\nSandboxing Relaxed\n`,
  )
  const child = spawn(cupsd, ['-f', '-c', join(dir, 'cupsd.conf'), '-s', join(dir, 'cups-files.conf')], { stdio: 'ignore' })
  const env = { CUPS_SERVER: socket }
  const errorLog = () => {
    try {
      return readFileSync(join(dir, 'log', 'error_log'), 'utf8')
    } catch {
      return ''
    }
  }
  const stop = async () => {
    if (child.exitCode === null) {
      child.kill('SIGTERM')
      await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)))
    }
    rmSync(root, { recursive: true, force: true })
  }
  try {
    await poll(() => accepting(socket), 10000, 'cupsd to accept')
  } catch (error) {
    const log = errorLog()
    await stop()
    throw new Error(`${error.message}; cupsd log: ${log}`)
  }
  return {
    socket,
    env,
    errorLog,
    stop,
    addRawQueue(name, port) {
      execFileSync(lpadmin, ['-p', name, '-E', '-v', `socket://127.0.0.1:${port}`, '-m', 'raw'], {
        env: { ...process.env, ...env },
        stdio: 'ignore',
      })
    },
  }
}

// A TCP listener on 127.0.0.1 that keeps what each connection sent; answers { port, deliveries, stop() }.
export async function startLoopbackPrinter() {
  const deliveries = []
  const server = net.createServer((c) => {
    const parts = []
    c.on('data', (d) => parts.push(d))
    c.on('end', () => {
      const data = Buffer.concat(parts)
      if (data.length > 0) deliveries.push(data)
    })
  })
  // Bound in the start turn: a port given out by a driver for its program's inspector is not free yet.
  await inStartTurn(() => new Promise((r) => server.listen(0, '127.0.0.1', r)))
  return {
    port: server.address().port,
    deliveries,
    stop: () => new Promise((r) => server.close(r)),
  }
}
