#!/usr/bin/env bash
# The checks of the Debian packages that take whole builds or change the machine, outside `make test`:
#   1. two full clones of this tree's commit, in folders of different names, each `make package` (timed):
#      the packages of both are the same bytes (cmp);
#   2. lintian on both packages: no error and no warning;
#   3. hardening-check on both packaged programs;
#   4. the packaged varno, extracted: --version, and started under Xvfb as far as the login screen;
#   5. an upgrade: a second commit on the first clone (an empty one) makes the newer packages; the older
#      are installed on this machine with apt, then the newer over them (upgraded, the data folder a real
#      start made left as it was), then the older again, which apt refuses as a downgrade;
#   6. removal: `apt-get remove` leaves none of the packages' files, `dpkg --purge` ends without an error,
#      and the data folder is still there.
# Runs as root (it installs lintian and devscripts when they are missing, and the packages themselves,
# which it removes again at the end).
#   scripts/package-check.sh [work folder, default /tmp/varno-package-check] [jobs, default 3]
# CLONE_A and CLONE_B name the two clones' folders (default: two folders under the work folder); a clone
# that exists already is brought to this commit and built again where its last build left off.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work=${1:-/tmp/varno-package-check}
jobs=${2:-3}
fail() { echo "FAIL: $*" >&2; exit 1; }
say() { echo "== $*"; }
[ "$(id -u)" -eq 0 ] || fail "run as root: it installs the packages"

need=()
for p in lintian devscripts; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

commit=$(git -C "$root" rev-parse HEAD)
rm -rf "$work" && mkdir -p "$work"
a=${CLONE_A:-$work/a/varno} b=${CLONE_B:-$work/second-clone/in/another/folder/varno}
[ "$a" != "$b" ] || fail "the two clones are one folder"

# 1. Two builds of one commit.
for clone in "$a" "$b"; do
  if [ -d "$clone/.git" ]; then
    git -C "$clone" fetch -q "$root" "$commit"
  else
    git clone -q --no-hardlinks "$root" "$clone"
  fi
  git -C "$clone" checkout -q "$commit"
done
for clone in "$a" "$b"; do
  say "make package in $clone"
  start=$(date +%s)
  make -C "$clone" package JOBS="$jobs" >"$clone.make.log" 2>&1 || { tail -40 "$clone.make.log"; fail "make package in $clone"; }
  echo "make package took $(($(date +%s) - start)) s"
done
version="1.1.2+$(git -C "$a" rev-list --count HEAD)"
debs=("varno_${version}_amd64.deb" "varno-samplefill_${version}_amd64.deb")
for deb in "${debs[@]}"; do
  cmp "$a/build-package/$deb" "$b/build-package/$deb" || fail "$deb differs between the two clones"
  echo "$deb: the same $(stat -c %s "$a/build-package/$deb") bytes from both clones ($(sha256sum <"$a/build-package/$deb" | cut -c1-16))"
done
old_debs=()
for deb in "${debs[@]}"; do
  cp "$a/build-package/$deb" "$work/" && old_debs+=("$work/$deb")
done

# 2. lintian.
say "lintian"
# Every tag with its overrides shown, then the verdict (lintian answers 2 when it shows overrides).
lintian --display-info --show-overrides "${old_debs[@]}" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
lintian --fail-on error,warning "${old_debs[@]}" || fail "lintian found errors or warnings"
echo "lintian: no error and no warning"

# 3. and 4. The packaged programs.
extracted="$work/extracted"
for deb in "${old_debs[@]}"; do dpkg-deb --extract "$deb" "$extracted"; done
say "hardening-check"
# Control-flow protection is not required: the C library's start files on Debian 12 carry no CET marking,
# so no program linked here can show it. samplefill is built with _FORTIFY_SOURCE=2 like varno, but none of
# its calls (read, pread, memset, memcpy, memmove) has a size the compiler knows, so no checked variant is
# ever called and the check cannot see it; its other four checks are required.
hardening-check --nocfprotection "$extracted/usr/bin/varno"
hardening-check --nocfprotection --nofortify "$extracted/usr/bin/samplefill"
say "the packaged varno"
"$extracted/usr/bin/varno" --version
# Starts a varno with its data in `home` and waits until the login screen has asked for its users.
start_to_login() {
  local program=$1 home=$2 log=$3
  mkdir -p "$home"
  env -u XDG_DATA_HOME HOME="$home" LOG_LEVEL=debug NO_COLOR=1 xvfb-run -a \
    bash -c 'echo $$ >"$1"; exec "$2"' - "$log.pid" "$program" >"$log" 2>&1 &
  local runner=$! shown=""
  for _ in $(seq 1 600); do
    if grep -q 'handler::get_users' "$log"; then
      shown=yes
      break
    fi
    sleep 0.1
  done
  [ -s "$log.pid" ] && kill "$(cat "$log.pid")" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  [ -n "$shown" ] || { cat "$log"; fail "$program did not reach the login screen"; }
  echo "$program reached the login screen ($(grep -c . "$log") log lines)"
}
start_to_login "$extracted/usr/bin/varno" "$work/extracted-home" "$work/extracted.log"

# 5. An upgrade, then a downgrade refused.
say "a newer commit"
git -C "$a" -c user.name=check -c user.email=check@localhost commit -q --allow-empty -m "A newer build"
make -C "$a" package JOBS="$jobs" >"$a.make2.log" 2>&1 || { tail -40 "$a.make2.log"; fail "the newer make package"; }
old_version=$(dpkg-deb --field "${old_debs[0]}" Version)
new_version="1.1.2+$(git -C "$a" rev-list --count HEAD)"
dpkg --compare-versions "$new_version" gt "$old_version" || fail "$new_version is not newer than $old_version"
echo "older $old_version, newer $new_version: dpkg --compare-versions says newer"
new_debs=("$a/build-package/varno_${new_version}_amd64.deb" "$a/build-package/varno-samplefill_${new_version}_amd64.deb")

export DEBIAN_FRONTEND=noninteractive
dpkg-query -W varno >/dev/null 2>&1 && fail "varno is installed on this machine already: remove it first"
say "install the older packages"
apt-get install -y -q "${old_debs[@]}" | tail -3
shop="$work/shop-home"
start_to_login /usr/bin/varno "$shop" "$work/installed.log"
data="$shop/.local/share/kz.varno.pos"
[ "$(stat -c %a "$data")" = 700 ] && [ "$(stat -c %a "$data/varno.db")" = 600 ] || fail "data folder modes"
snapshot() { (cd "$data" && find . -printf '%p %m %s\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
snapshot >"$work/data.before"
dpkg-query -L varno varno-samplefill | sort -u >"$work/installed-paths"

say "install the newer packages over them"
apt-get install -y -q "${new_debs[@]}" | tee "$work/upgrade.log" | grep -E "upgraded|Unpacking|Setting up"
grep -q "Unpacking varno ($new_version) over ($old_version)" "$work/upgrade.log" || fail "varno was not upgraded"
[ "$(dpkg-query -W -f='${Version}' varno)" = "$new_version" ] || fail "installed: $(dpkg-query -W varno)"
/usr/bin/varno --version
snapshot | cmp - "$work/data.before" || fail "the upgrade changed the data folder"
echo "the data folder is as it was"

say "the older packages over the newer"
if apt-get install -y -q "${old_debs[@]}" >"$work/downgrade.log" 2>&1; then
  fail "apt installed the older packages over the newer"
fi
grep -E "DOWNGRADED|downgraded" "$work/downgrade.log"
[ "$(dpkg-query -W -f='${Version}' varno)" = "$new_version" ] || fail "the older package was installed"

# 6. Removal and purge.
say "remove and purge"
apt-get remove -y -q varno varno-samplefill | tail -2
left=$(while read -r path; do
  [ -d "$path" ] && continue # folders shared with other packages (hicolor, man1) stay as they belong to them
  if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done <"$work/installed-paths")
[ -z "$left" ] || fail "left after removal: $left"
dpkg --purge varno varno-samplefill
! dpkg-query -W varno varno-samplefill 2>/dev/null | grep -q . || fail "still known to dpkg"
snapshot | cmp - "$work/data.before" || fail "removal touched the data folder"
echo "removed and purged: none of the packages' files left, the data folder as it was"
say "all package checks passed for $commit"
