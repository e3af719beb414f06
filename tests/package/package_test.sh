#!/usr/bin/env bash
# package_test.sh <cpack> <CPackConfig.cmake> <work folder> <package version> <revision>
# The Debian packages as a shop's machine gets them, made by CPack from this build's install rules: varno
# and varno-samplefill, their fields, files, manual pages, changelogs and copyright files, the entry and
# metainfo validated (offline), and the extracted varno started as far as its start-up line. A tree
# without its whole history (no revision) must refuse to make them.
set -euo pipefail
cpack=$1 config=$2 work=$3 version=$4 revision=$5
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work"
refusal="No package from a tree without its whole history"
# The refusal, from this build's own configuration with its revision taken away.
sed 's/^set(CPACK_VARNO_REVISION ".*")$/set(CPACK_VARNO_REVISION "")/' "$config" >"$work/no-history.cmake"
grep -q '^set(CPACK_VARNO_REVISION "")$' "$work/no-history.cmake" || fail "no revision line in $config"
if "$cpack" --config "$work/no-history.cmake" -B "$work/refused" >"$work/refused.log" 2>&1; then
  fail "cpack made packages without a revision"
fi
grep -q "$refusal" "$work/refused.log" || { cat "$work/refused.log"; fail "no refusal's reason"; }
[ -z "$(find "$work/refused" -name '*.deb' 2>/dev/null)" ] || fail "a package was made without a revision"
if [ -z "$revision" ]; then
  echo "this tree has no whole history: no package, as refused"
  exit 0
fi

[[ $version =~ ^1\.1\.2\+[1-9][0-9]*$ ]] && [ "$version" = "1.1.2+$revision" ] || fail "package version $version"
"$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/out/varno_${version}_amd64.deb"
fill="$work/out/varno-samplefill_${version}_amd64.deb"
[ -f "$deb" ] && [ -f "$fill" ] || fail "cpack made: $(ls "$work/out")"
dpkg --compare-versions "$version" gt "0.1.0" || fail "$version is not newer than the first packages' 0.1.0"

field() { dpkg-deb --field "$1" "$2"; }
[ "$(field "$deb" Package)" = varno ] && [ "$(field "$fill" Package)" = varno-samplefill ] || fail "package names"
for p in "$deb" "$fill"; do
  [ "$(field "$p" Version)" = "$version" ] || fail "$p: version $(field "$p" Version)"
  [ -n "$(field "$p" Maintainer)" ] && [ -n "$(field "$p" Description)" ] || fail "$p: no maintainer or description"
  # Debian's limit for the extended description's lines.
  field "$p" Description | awk 'length > 80 { exit 1 }' || fail "$p: a description line over 80 characters"
done
depends=$(field "$deb" Depends)
# The libraries dpkg-shlibdeps found, and the receipts' fonts, which no library check can find.
for want in libwebkit2gtk-4.1-0 libgtk-3-0 libsqlite3-0 libcups2 fonts-dejavu-core fonts-liberation; do
  grep -q "\b$want\b" <<<"$depends" || fail "Depends lacks $want: $depends"
done
[ "$(field "$deb" Recommends)" = cups-daemon ] || fail "Recommends: $(field "$deb" Recommends)"
! grep -q "webkit\|gtk\|cups\|fonts" <<<"$(field "$fill" Depends)" || fail "samplefill depends on the window's libraries"

contents() { dpkg-deb --contents "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
contents "$deb" >"$work/contents"
contents "$fill" >"$work/contents-samplefill"
for path in /usr/bin/varno /usr/share/applications/kz.varno.pos.desktop \
  /usr/share/metainfo/kz.varno.pos.metainfo.xml /usr/share/icons/hicolor/scalable/apps/kz.varno.pos.svg \
  /usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/kz.varno.pos.png \
  /usr/share/man/man1/varno.1.gz /usr/share/doc/varno/copyright /usr/share/doc/varno/changelog.gz \
  /usr/share/lintian/overrides/varno; do
  grep -qx "$path" "$work/contents" || fail "varno lacks $path"
done
for path in /usr/bin/samplefill /usr/share/man/man1/samplefill.1.gz /usr/share/doc/varno-samplefill/copyright \
  /usr/share/doc/varno-samplefill/changelog.gz /usr/share/lintian/overrides/varno-samplefill; do
  grep -qx "$path" "$work/contents-samplefill" || fail "varno-samplefill lacks $path"
done
! grep -q samplefill "$work/contents" || fail "the shop's package holds samplefill: $(grep samplefill "$work/contents")"

root="$work/root"
dpkg-deb --extract "$deb" "$root"
dpkg-deb --extract "$fill" "$root"
for size in 16 24 32 48 64 128 256; do
  file "$root/usr/share/icons/hicolor/${size}x${size}/apps/kz.varno.pos.png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
    fail "the ${size} px icon is not a $size x $size RGBA PNG"
done
entry="$root/usr/share/applications/kz.varno.pos.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate"
for line in "Name=Varno POS" "Comment=Offline desktop POS and inventory app for small retail in Kazakhstan" \
  "Icon=kz.varno.pos" "Categories=Office;Finance;" "Terminal=false" "Exec=varno" "StartupNotify=true"; do
  grep -qxF "$line" "$entry" || fail "the entry lacks $line"
done
for key in 'Comment\[ru\]' 'Comment\[kk\]' Keywords 'Keywords\[ru\]' 'Keywords\[kk\]'; do
  grep -q "^$key=." "$entry" || fail "the entry lacks $key"
done
metainfo="$root/usr/share/metainfo/kz.varno.pos.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
date=$(date -u -d "@$(git -C "$(dirname "$0")" log -1 --format=%ct HEAD)" +%F)
grep -q "<release version=\"$version\" date=\"$date\"/>" "$metainfo" || fail "metainfo release: $(grep release "$metainfo")"
! grep -q samplefill "$metainfo" || fail "the metainfo lists samplefill"

for p in varno varno-samplefill; do
  zcat "$root/usr/share/doc/$p/changelog.gz" | head -1 | grep -qx "$p ($version) stable; urgency=medium" ||
    fail "$p changelog: $(zcat "$root/usr/share/doc/$p/changelog.gz" | head -1)"
  grep -q "All rights are reserved by its authors" "$root/usr/share/doc/$p/copyright" || fail "$p copyright: no Varno terms"
done
for page in varno samplefill; do
  if command -v man >/dev/null; then
    ! man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null | grep . || fail "$page.1 has warnings"
  fi
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.SH NAME" || fail "$page.1 is no manual page"
done
# Stripped, as cmake --install leaves them.
for program in varno samplefill; do
  file "$root/usr/bin/$program" | grep -q ", stripped" || fail "$program is not stripped: $(file "$root/usr/bin/$program")"
done

# cmake --install strips them as the package's install does.
cmake --install "$(dirname "$config")" --component samplefill --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
file "$work/prefix/bin/samplefill" | grep -q ", stripped" || fail "cmake --install left samplefill unstripped"
cmp -s "$work/prefix/bin/samplefill" "$root/usr/bin/samplefill" || fail "the installed samplefill is not the packaged one"

[ "$("$root/usr/bin/varno" --version)" = "Varno 1.1.2 (program file 0.1.0, revision $revision)" ] ||
  fail "varno --version: $("$root/usr/bin/varno" --version)"

# The packaged program starts in a window of its own, with data under a folder of the test's, as far as its
# start-up line; then it is ended.
data="$work/data" && mkdir -p "$data/home"
XDG_DATA_HOME="$data/xdg" HOME="$data/home" xvfb-run -a \
  bash -c 'echo $$ >"$1"; exec "$2"' - "$work/varno.pid" "$root/usr/bin/varno" >"$work/varno.log" 2>&1 &
runner=$!
for _ in $(seq 1 300); do
  grep -q 'Starting Varno v0.1.0' "$work/varno.log" && break
  sleep 0.1
done
[ -s "$work/varno.pid" ] && kill "$(cat "$work/varno.pid")" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
grep -q 'INFO.*Starting Varno v0.1.0' "$work/varno.log" || { cat "$work/varno.log"; fail "no start-up line from the installed varno"; }
echo "packages $deb, $fill: $(wc -l <"$work/contents") + $(wc -l <"$work/contents-samplefill") entries, Depends: $depends"
