#!/usr/bin/env bash
# command_line_test.sh <varno> <samplefill>: the programs' command lines as a shell meets them, with no
# display: --help prints the usage and exits 0, an unknown option prints it to stderr and exits 2, the
# versions are printed; GTK's own options are taken first; none of these opens the data folder.
set -uo pipefail
varno=$1 samplefill=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/xdg"
export HOME="$work/home" XDG_DATA_HOME="$work/xdg" NO_COLOR=1
unset DISPLAY WAYLAND_DISPLAY

# runs: name, expected status, expected stdout ("usage", "version", "" for nothing), expected stderr, args…
check() {
  local name=$1 status=$2 out=$3 err=$4
  shift 4
  "$varno" "$@" >"$work/out" 2>"$work/err"
  local rc=$?
  [ "$rc" -eq "$status" ] || fail "$name: status $rc, not $status; stderr: $(cat "$work/err")"
  for stream in out err; do
    local want
    [ "$stream" = out ] && want=$out || want=$err
    case $want in
      usage) head -1 "$work/$stream" | grep -qx "Varno POS: point of sale and stock keeping for small shops." &&
        grep -qx "  -h, --help              Print this help and exit" "$work/$stream" ||
        fail "$name: no usage on std$stream: $(cat "$work/$stream")" ;;
      unknown:*) [ "$(head -1 "$work/$stream")" = "Unknown option: ${want#unknown:}" ] && grep -qx "Usage:" "$work/$stream" ||
        fail "$name: std$stream is not the refusal and the usage: $(cat "$work/$stream")" ;;
      version) grep -Eqx 'Varno 1\.1\.2 \(program file 0\.1\.0, revision ([1-9][0-9]*|unknown)\)' "$work/$stream" ||
        fail "$name: std$stream is not the versions: $(cat "$work/$stream")" ;;
      "") [ ! -s "$work/$stream" ] || fail "$name: std$stream not empty: $(cat "$work/$stream")" ;;
    esac
  done
  [ -z "$(find "$work/xdg" "$work/home" -mindepth 1)" ] || fail "$name: wrote $(find "$work/xdg" "$work/home" -mindepth 1)"
}

check help 0 usage "" --help
check help_short 0 usage "" -h
check help_wins_over_an_unknown_option 0 usage "" --frobnicate --help
check help_after_automation 0 usage "" --automation --help
check unknown_option 2 "" unknown:--frobnicate --frobnicate
check positional_word 2 "" unknown:shop.db shop.db
check option_joined_to_a_value 2 "" unknown:--automation=1 --automation=1
check version 0 version "" --version
check gtk_options_are_gtks 0 version "" --class Varno --name varno --display :99 --version
check gtk_option_joined_to_its_value 0 usage "" --class=Varno --help
check gtk_option_then_unknown 2 "" unknown:--nope --name varno --nope

# Without a display and with nothing asked but the window, the start fails as before: with 1.
"$varno" >"$work/out" 2>&1
[ $? -eq 1 ] || fail "no display: status is not 1: $(cat "$work/out")"

"$samplefill" --help >"$work/out" 2>"$work/err" || fail "samplefill --help: status $?"
grep -q "^Generate synthetic Varno data\.$" "$work/out" || fail "samplefill --help: $(cat "$work/out")"
echo "command lines as expected"
