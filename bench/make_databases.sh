#!/usr/bin/env bash
# Makes the standard benchmark databases with samplefill: small.db (10,000 sales), large.db (250,000
# sales) and huge.db (1,000,000 sales; skipped when the first argument after the folder is --no-huge) in the folder given as the argument (default $BENCH_DATA, else /work/bench-data). A file that is
# already there with a non-zero size is reused. It does not run any benchmark.
# Build folder: $VARNO_BENCH_BUILD, else build-bench in the project (the one `make bench` uses).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
data="${1:-${BENCH_DATA:-/work/bench-data}}"
huge="${2:-}"
build="${VARNO_BENCH_BUILD:-$root/build-bench}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNO_BENCH=ON -DVARNO_TESTS=OFF >/dev/null
cmake --build "$build" --target samplefill
samplefill="$build/src/bin/samplefill/samplefill"
mkdir -p "$data"

# make <name> <samplefill options...>: generates into a temporary name and renames it only when samplefill
# succeeded, so a failed run never leaves a file that a later run would take as done.
make_db() {
  local name="$1"; shift
  local target="$data/$name.db"
  if [ -s "$target" ]; then
    echo "$name: reusing $target ($(stat -c %s "$target") bytes)"
    return
  fi
  local tmp="$data/$name.db.partial"
  rm -f "$tmp" "$tmp-wal" "$tmp-shm" "$tmp-journal" "$tmp-wal-id"
  local start ms
  start=$(date +%s%N)
  "$samplefill" --db "$tmp" "$@"
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  # samplefill leaves the file in WAL mode; fold any write-ahead log left behind into the file before
  # it is renamed (the log is found by the file's name).
  if [ -e "$tmp-wal" ]; then sqlite3 "$tmp" 'PRAGMA wal_checkpoint(TRUNCATE);' >/dev/null; fi
  rm -f "$tmp-wal" "$tmp-shm" "$tmp-wal-id"
  mv "$tmp" "$target"
  printf '%s: generated %s (%s bytes) in %d.%03d s\n' "$name" "$target" "$(stat -c %s "$target")" \
    $((ms / 1000)) $((ms % 1000))
}

make_db small --sales 10000 --from 2026-01-01 --to 2026-03-31
make_db large --sales 250000 --products 5000 --from 2025-01-01 --to 2026-05-07 --cancel-percent 2
if [ "$huge" != "--no-huge" ]; then
  make_db huge --sales 1000000 --products 10000 --from 2023-01-01 --to 2026-05-07 --cancel-percent 2
fi
