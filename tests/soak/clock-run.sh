#!/usr/bin/env bash
# Runs the suites that read the wall clock with the clock of every process they start (ctest, node, the
# program, WebKit's processes, the driver, date) set to a moment that turns over while they run, in the
# shop's zone:
#   almaty-midnight  today 23:59:50      the local day changes
#   minute-turn      now, at second :59  the minute changes
#   new-year         31 December 23:59:55 the day, month and year change
# libfaketime comes through LD_PRELOAD in the environment, so every child inherits it. The clock is moved by
# a fixed offset from the real one, so it runs on and every process reads the same instant whatever its
# own zone (a start given as a date would be read in each process's zone: `date -u` or a child with TZ=UTC
# would be five hours off).
#   clock-run.sh <moment> <libfaketime.so.1> <ctest> <build folder> [more ctest arguments]
set -euo pipefail
moment=$1 library=$2 ctest=$3 build=$4
shift 4
export TZ=Asia/Almaty
case $moment in
  almaty-midnight) start="$(date +%F) 23:59:50" ;;
  minute-turn) start="$(date '+%F %H:%M'):59" ;;
  new-year) start="$(date +%Y)-12-31 23:59:55" ;;
  *) echo "unknown moment $moment" >&2; exit 2 ;;
esac
export LD_PRELOAD="$library${LD_PRELOAD:+ $LD_PRELOAD}" FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1
printf -v FAKETIME '%+d' $(($(date -d "$start" +%s) - $(date +%s)))
export FAKETIME

seen=$(date '+%F %T')
[[ $seen == "${start%:*}"* ]] || { echo "the clock reads $seen, not $start" >&2; exit 1; }
echo "suites at $start ($TZ)"
# Every suite but the build's own checks (format, floor plan, chunks), the package's and the
# restore-dialog stress (a soak of its own), which read no clock, and two that libfaketime itself breaks: it
# moves an absolute deadline on the monotonic clock by its offset, so Python's sleep fails (the command-line
# tool's suite, and the crash tests' outside writer, a python3 script beside the program) and asio's timer
# that is due at once, armed as such a deadline, never fires (the hourly backup task's first check, whose
# dates come from a clock the test sets), nor does one due a few seconds on (the start-up builds' time limit
# when no window says it has drawn, which reads no date).
# A suite that fails gets one more run: Debian 12's libfaketime (0.9.10) can leave the lock it keeps around
# condition variables unusable, and a process of the web engine then hangs in its start (in
# pthread_cond_destroy under XOpenDisplay), which the harness reports within its start-up minute. A fault
# of the program under the moved clock fails both runs.
exec "$ctest" --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:2 \
  -E '^(format\.|layers\.|package\.|ui\.chunk|tools\.|e2e\.backup-stress$|backup\.BackupTest\.HourlyTaskChecksAtOnce|startup\.SetupHook\.StartUpBuildsThatNoScreenAsksForBeginByThemselves|sales\.SaleCrashTest\.(AKillWhileAnotherProgram|AfterACutBesideAnotherWriter))' "$@"
