#!/usr/bin/env bash
# Starts varno; without a display it runs under a virtual X server so `make run` works anywhere.
set -euo pipefail
bin="$1"; shift || true
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$bin" "$@"
fi
exec "$bin" "$@"
