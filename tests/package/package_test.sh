#!/usr/bin/env bash
# package_test.sh <cpack> <CPackConfig.cmake> <work folder> <version>
set -euo pipefail
cpack=$1 config=$2 work=$3 version=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work"
"$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/out/varno_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$work/out")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = varno ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
[ -n "$(field Description)" ] || fail "no description"
depends=$(field Depends)
# The libraries dpkg-shlibdeps found, and the receipts' fonts, which no library check can find.
for want in libwebkit2gtk-4.1-0 libgtk-3-0 libsqlite3-0 libcups2 fonts-dejavu-core fonts-liberation; do
  grep -q "\b$want\b" <<<"$depends" || fail "Depends lacks $want: $depends"
done

dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/bin/varno /usr/bin/samplefill /usr/share/applications/kz.varno.pos.desktop \
  /usr/share/metainfo/kz.varno.pos.metainfo.xml /usr/share/icons/hicolor/scalable/apps/kz.varno.pos.svg \
  /usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/kz.varno.pos.png \
  /usr/share/doc/varno/copyright; do
  grep -qx "$path" "$work/contents" || fail "the package lacks $path"
done

root="$work/root"
dpkg-deb --extract "$deb" "$root"
for size in 16 24 32 48 64 128 256; do
  file "$root/usr/share/icons/hicolor/${size}x${size}/apps/kz.varno.pos.png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
    fail "the ${size} px icon is not a $size x $size RGBA PNG"
done
entry="$root/usr/share/applications/kz.varno.pos.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate"
for line in "Name=Varno POS" "Comment=Offline desktop POS and inventory app for small retail in Kazakhstan" \
  "Icon=kz.varno.pos" "Categories=Office;Finance;" "Terminal=false" "Exec=varno"; do
  grep -qxF "$line" "$entry" || fail "the entry lacks $line"
done
grep -q '^Comment\[ru\]=.' "$entry" && grep -q '^Comment\[kk\]=.' "$entry" || fail "the entry lacks the ru or kk comment"
# The fonts the page draws with travel with their licences.
for font in "@fontsource/inter" "@fontsource/dejavu-mono" primeicons; do
  grep -q "($font [0-9]" "$root/usr/share/doc/varno/copyright" || fail "the notices lack $font"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/kz.varno.pos.metainfo.xml" || fail "appstreamcli validate"

[[ $("$root/usr/bin/varno" --version) == "Varno 1.1.2 (program file $version, revision "* ]] || fail "varno --version: $("$root/usr/bin/varno" --version)"

# The installed program starts in a window of its own, with data under a folder of the test's, as far as its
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
echo "package $deb: $(wc -l <"$work/contents") entries, Depends: $depends"
