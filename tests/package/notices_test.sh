#!/usr/bin/env bash
# notices_test.sh <build folder> <varno copyright> <samplefill copyright> <bundle packages> <components…>
# The copyright files list what the build really compiles in, each with the licence its own text states:
#  - every npm package the page's bundle holds (the list its build wrote), and no other;
#  - every C++ library compiled in from its headers alone: the headers the programs' objects include (the
#    build's own dependency record) from a Debian package that ships no shared library; libraries linked
#    as shared objects are the packages' Depends and carry their own copyright files.
# A new dependency without its notice fails here.
set -euo pipefail
build=$1 varno_copyright=$2 samplefill_copyright=$3 bundle=$4
shift 4
components=("$@")
fail() { echo "FAIL: $*" >&2; exit 1; }

# The page's packages: each folder's name and version in a notice, and no notice for anything else.
mapfile -t folders < <(python3 -c 'import json,sys; print("\n".join(json.load(open(sys.argv[1]))))' "$bundle")
[ ${#folders[@]} -gt 0 ] || fail "$bundle lists no package"
ui=$(dirname "$0")/../../ui
want=$(for f in "${folders[@]}"; do
  python3 -c 'import json,sys; m=json.load(open(sys.argv[1])); print(m["name"], m["version"])' "$ui/$f/package.json"
done | sort)
have=$(sed -n "s/^Files: the page's bundle (\([^ ]*\) \([^,]*\), its .*)$/\1 \2/p" "$varno_copyright" | sort)
[ "$want" = "$have" ] || fail "the page's notices differ from its bundle: $(diff <(echo "$want") <(echo "$have"))"
# Licences as the texts state them: DejaVu's is Bitstream Vera's, whatever its npm package declares.
grep -A1 "^Files: the page's bundle (@fontsource/dejavu-mono " "$varno_copyright" | grep -q "^License: Bitstream-Vera" ||
  fail "DejaVu is not under Bitstream Vera's licence"
! grep -A1 "^Files: the page's bundle (@fontsource/dejavu-mono " "$varno_copyright" | grep -q "OFL" ||
  fail "DejaVu is labelled OFL"
grep -A1 "^Files: the page's bundle (@fontsource/inter " "$varno_copyright" | grep -q "^License: OFL-1.1$" ||
  fail "Inter is not under OFL-1.1"

# The C++ side: the headers of every object of the two programs and the libraries they link.
# The build's own tools (tools/) and the test and bench programs are not shipped.
headers=$(ninja -C "$build" -t deps | awk '/^[^ ].*\.o: #deps/ { keep = ($1 !~ /^(tests|bench|tools)\//) ; next }
  keep && $1 ~ /^\/usr\/include\// { print $1 }' | sort -u)
[ -n "$headers" ] || fail "no system header in the build's dependency record"
packages=$( (dpkg -S $headers 2>/dev/null || true) | cut -d: -f1 | tr ',' '\n' | sed 's/ //g' | sort -u)
header_only=()
for p in $packages; do
  # A package with a shared library to link against: its code is not compiled in.
  dpkg -L "$p" | grep -Eq '/lib[^/]*\.so(\.[0-9.]+)?$' && continue
  # The C library's and the compiler's own headers come with the system.
  case $p in libc6-dev | linux-libc-dev | libstdc++-*-dev | libgcc-*-dev) continue ;; esac
  header_only+=("$p")
done
listed=()
for c in "${components[@]}"; do listed+=("${c%%:*}"); done
[ "$(printf '%s\n' "${header_only[@]}" | sort)" = "$(printf '%s\n' "${listed[@]}" | sort)" ] ||
  fail "header-only libraries compiled in: ${header_only[*]}; with notices: ${listed[*]}"
for copyright in "$varno_copyright" "$samplefill_copyright"; do
  grep -q "All rights are reserved by its authors" "$copyright" || fail "$copyright: Varno's own terms missing"
  for c in "${listed[@]}"; do
    grep -q "^Component: .* (Debian package $c, from its /usr/share/doc/$c/copyright)$" "$copyright" ||
      fail "$copyright lacks $c"
  done
done
! grep -q "the page's bundle" "$samplefill_copyright" || fail "samplefill's copyright lists the page's packages"
echo "notices: ${#folders[@]} page packages; compiled in from headers: ${header_only[*]}"
