#!/usr/bin/env bash
# revision_test.sh <version.cmake>: the build revision is the number of commits in the history and grows
# with each one, so dpkg takes every later package for newer (9 → 10 too, where text order would not); a
# shallow clone, an archive or a folder inside another repository has none.
set -euo pipefail
script=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
revision() { cmake -DSOURCE="$1" -P "$script" 2>&1 | sed -n 's/^revision=\([0-9]*\) epoch=.*$/\1/p'; }
git() { command git -c user.name=test -c user.email=test@localhost -c init.defaultBranch=main "$@"; }

git init -q "$work/repo"
previous=""
for n in $(seq 1 10); do
  echo "$n" >"$work/repo/file"
  git -C "$work/repo" add file
  git -C "$work/repo" commit -q -m "commit $n"
  r=$(revision "$work/repo")
  [ "$r" = "$n" ] || fail "after $n commits the revision is '$r'"
  [ -z "$previous" ] || dpkg --compare-versions "1.1.2+$r" gt "1.1.2+$previous" || fail "1.1.2+$r is not newer than 1.1.2+$previous"
  previous=$r
done

git clone -q --depth 1 "file://$work/repo" "$work/shallow"
[ -z "$(revision "$work/shallow")" ] || fail "a shallow clone has a revision"
mkdir "$work/archive" && git -C "$work/repo" archive HEAD | tar -x -C "$work/archive"
[ -z "$(revision "$work/archive")" ] || fail "an archive has a revision"
mkdir "$work/repo/inner" && cp "$work/repo/file" "$work/repo/inner/"
[ -z "$(revision "$work/repo/inner")" ] || fail "a folder inside another repository has its revision"
echo "revisions 1 to 10 grow; none without the whole history"
