#!/usr/bin/env bash
# Checks that every C++ source follows .clang-format (the `format.cpp` test); with --fix it rewrites them.
# Files come from git when the tree is a clone, else from the source folders themselves.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' \
    'bench/*.cpp' 'bench/*.h')
else
  mapfile -t files < <(find src tests tools bench -path tests/e2e/node_modules -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
if [ "${1:-}" = "--fix" ]; then
  clang-format -i -- "${files[@]}"
else
  clang-format --dry-run --Werror -- "${files[@]}"
  echo "${#files[@]} files follow .clang-format"
fi
