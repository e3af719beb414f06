// The desktop bridge: the script the program injects into its top frame before any page script runs. It
// defines window.varno (invoke for commands, framework for the shell's own services, onCloseRequested,
// onNotice) over the "varno" script-message handler, whose every answer is a JSON envelope {"ok":…,"value"|"error":…}.
// The build compiles this file alone into one classic script that the program embeds; the page never
// imports it, it takes only the types below (ui/src/env.d.ts).

export interface CloseRequestEvent {
  preventDefault(): void
}

export type CloseRequestedHandler = (event: CloseRequestEvent) => void | Promise<void>

export interface VarnoBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>
  framework(operation: string, args?: Record<string, unknown>): Promise<unknown>
  onCloseRequested(handler: CloseRequestedHandler): Promise<() => Promise<void>>
  // A notice of the shell's while a command runs (such as "restore.checking"); answers the function that
  // removes the handler.
  onNotice(name: string, handler: () => void): () => void
}

// What the shell itself calls: a close request of the main window, by the number the shell gave it, and
// a notice by its name.
interface ShellSide {
  __closeRequested(request: number): void
  __notice(name: string): void
}

interface MessagePort {
  postMessage(message: { kind: string; name: string; args: string }): Promise<string>
}

type Envelope = { ok: true; value: unknown } | { ok: false; error: unknown }

// The application version, a constant of the program's build: the shell passes it in as the argument of
// the function it wraps this script in, so the page's version query is answered here without a message.
declare const __varnoAppVersion: unknown

function install(): void {
  if (window.top !== window || window.varno) return
  const handlers = (window as { webkit?: { messageHandlers?: { varno?: MessagePort } } }).webkit?.messageHandlers
  const port = handlers && handlers.varno
  if (!port) return

  // The shell answers every call through the reply's error message, a plain string (it makes no script
  // value of its own), so the envelope arrives as the rejection's message; a plain resolved string is
  // read the same way. Any other rejection is the engine's own and goes on as it came.
  const envelopeText = async (message: { kind: string; name: string; args: string }): Promise<string> => {
    try {
      return String(await port.postMessage(message))
    } catch (failure) {
      const text = failure instanceof Error ? failure.message : typeof failure === 'string' ? failure : ''
      if (text.startsWith('{"ok":')) return text
      throw failure
    }
  }

  const call = async (kind: string, name: string, args: unknown): Promise<unknown> => {
    const text: string | undefined = JSON.stringify(args === undefined ? {} : args)
    const answer = JSON.parse(await envelopeText({ kind, name: String(name), args: text === undefined ? 'null' : text })) as Envelope
    if (answer.ok) return answer.value
    throw answer.error
  }

  // Close-request listeners, by the registration id the shell gave them.
  const closeListeners = new Map<unknown, CloseRequestedHandler>()

  const closeRequested = async (request: number): Promise<void> => {
    let prevented = false
    const event: CloseRequestEvent = {
      preventDefault() {
        prevented = true
      },
    }
    for (const listener of [...closeListeners.values()]) {
      try {
        await listener(event)
      } catch (e) {
        console.error(e)
      }
    }
    if (prevented) await call('framework', 'window.close_request_handled', { request })
    else await call('framework', 'window.destroy', {})
  }

  const onCloseRequested = async (listener: CloseRequestedHandler): Promise<() => Promise<void>> => {
    const id = await call('framework', 'window.listen_close_requested', {})
    closeListeners.set(id, listener)
    return async () => {
      if (closeListeners.delete(id)) await call('framework', 'window.unlisten_close_requested', { id })
    }
  }

  const noticeListeners = new Map<string, Set<() => void>>()

  const onNotice = (name: string, handler: () => void): (() => void) => {
    // Each registration its own, so removing one never removes another's same function.
    const listener = () => handler()
    const listeners = noticeListeners.get(name) ?? new Set<() => void>()
    noticeListeners.set(name, listeners.add(listener))
    return () => {
      listeners.delete(listener)
    }
  }

  const notice = (name: string): void => {
    for (const listener of [...(noticeListeners.get(String(name)) ?? [])]) {
      try {
        listener()
      } catch (e) {
        console.error(e)
      }
    }
  }

  const appVersion = typeof __varnoAppVersion === 'string' ? __varnoAppVersion : null

  const bridge: VarnoBridge & ShellSide = {
    invoke: (name, args) => call('invoke', name, args),
    framework: (operation, args) =>
      operation === 'app.version' && appVersion !== null ? Promise.resolve(appVersion) : call('framework', operation, args),
    onCloseRequested,
    onNotice,
    __closeRequested: (request) => {
      closeRequested(request).catch((e) => console.error(e))
    },
    __notice: notice,
  }
  Object.defineProperty(window, 'varno', {
    value: Object.freeze(bridge),
    enumerable: false,
    configurable: false,
    writable: false,
  })
}

install()
