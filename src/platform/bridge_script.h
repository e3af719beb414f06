// The script the shell injects into the top frame before any page script runs: it defines
// window.varno (invoke for commands, framework for the shell's own services, onCloseRequested) over the
// "varno" script-message handler, whose every answer is a JSON envelope {"ok":…,"value"|"error":…}.
#pragma once

namespace varno::platform {

inline constexpr const char* kBridgeScript = R"JS((() => {
  'use strict';
  if (window.top !== window || window.varno) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const port = handlers && handlers.varno;
  if (!port) return;

  const call = async (kind, name, args) => {
    const text = JSON.stringify(args === undefined ? {} : args);
    const answer = JSON.parse(
      await port.postMessage({ kind, name: String(name), args: text === undefined ? 'null' : text }));
    if (answer.ok) return answer.value;
    throw answer.error;
  };

  // Close-request listeners, by the registration id the shell gave them.
  const closeListeners = new Map();

  const closeRequested = async (request) => {
    let prevented = false;
    const event = { preventDefault() { prevented = true; } };
    for (const listener of [...closeListeners.values()]) {
      try {
        await listener(event);
      } catch (e) {
        console.error(e);
      }
    }
    if (prevented) await call('framework', 'window.close_request_handled', { request });
    else await call('framework', 'window.destroy', {});
  };

  const onCloseRequested = async (listener) => {
    const id = await call('framework', 'window.listen_close_requested', {});
    closeListeners.set(id, listener);
    return async () => {
      if (closeListeners.delete(id)) await call('framework', 'window.unlisten_close_requested', { id });
    };
  };

  Object.defineProperty(window, 'varno', {
    value: Object.freeze({
      invoke: (name, args) => call('invoke', name, args),
      framework: (operation, args) => call('framework', operation, args),
      onCloseRequested,
      __closeRequested: (request) => { closeRequested(request).catch((e) => console.error(e)); },
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)JS";

}  // namespace varno::platform
