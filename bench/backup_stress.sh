#!/bin/sh
# The backup tab's stress run at full length: the e2e suite backup-stress with 200 rounds (or $1), core
# dumps on, in a scratch folder so a core file lands there. Prints the suite's figures, then the number of
# core files and what the kernel log says of segfaults (when it can be read). Not a test: it reports.
#
#   bench/backup_stress.sh [rounds] [build folder]     (VARNO_BIN=… runs another varno binary)
set -u
rounds=${1:-200}
build=$(cd "${2:-build}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d /tmp/varno-stress-XXXXXX)
ulimit -c unlimited
echo "core pattern: $(cat /proc/sys/kernel/core_pattern); core limit: $(ulimit -c); scratch: $scratch"
before=$(dmesg 2>/dev/null | grep -ci segfault)
start=$(date +%s)
cd "$here/tests/e2e" || exit 1
VARNO_STRESS_ROUNDS=$rounds VARNO_BIN="${VARNO_BIN:-$build/src/bin/varno/varno}" WEBKIT_WEBDRIVER=$(command -v WebKitWebDriver) \
  VARNO_E2E_ARTIFACTS="$build/e2e-artifacts" NO_COLOR=1 \
  sh -c "cd '$scratch' && xvfb-run -a -s '-screen 0 1920x1080x24' node --test --test-reporter=spec '$here/tests/e2e/backup-stress.test.mjs'"
status=$?
echo "rounds: $rounds; seconds: $(( $(date +%s) - start )); suite exit status: $status"
echo "core files: $(find "$scratch" "$here/tests/e2e" -maxdepth 1 -name 'core*' -newer "$scratch" 2>/dev/null | wc -l)"
after=$(dmesg 2>/dev/null | grep -ci segfault)
echo "new kernel segfault lines: $(( ${after:-0} - ${before:-0} ))"
dmesg 2>/dev/null | grep -i segfault | tail -5
exit $status
