#!/usr/bin/env bash
# Installs every Debian package that building and testing Varno needs on a fresh Debian 12 machine.
# Safe to run repeatedly: it asks apt only when a package is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsqlite3-dev sqlite3 libssl-dev nlohmann-json3-dev libspdlog-dev libfmt-dev libasio-dev
  libhowardhinnant-date-dev libbrotli-dev gperf
  libgtest-dev libgmock-dev libbenchmark-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver xvfb xauth xdotool
  libcups2-dev cups cups-bsd cups-client libfreetype-dev fonts-dejavu-core fonts-liberation
  clang-format
  librsvg2-bin dpkg-dev file desktop-file-utils appstream x11-utils faketime
)

missing=()
# The machine may ship its own Node.js (with npm inside); take Debian's only when there is none.
command -v npm >/dev/null 2>&1 || PACKAGES+=(nodejs npm)
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
