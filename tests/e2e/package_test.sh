#!/usr/bin/env bash
# The Debian package as a sysop gets it: built from a Release build, unpacked
# with dpkg-deb -x into a scratch root, and the unpacked program run with
# its own kit on the example node from its own documentation folder.
#   package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

KALVREX_JOBS=${KALVREX_JOBS:-4} bash "$src/scripts/package.sh" "$build" >"$build.log" 2>&1 ||
  { cat "$build.log"; fail "the package was not built"; }
deb=$(ls "$build"/kalvrex_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

depends=$(dpkg-deb -f "$deb" Depends)
for dep in libarchive13 arj zip unzip lhasa; do
  [[ ", $depends" == *", $dep"* ]] || fail "Depends lacks $dep: $depends"
done
for file in usr/bin/kalvrex usr/share/man/man1/kalvrex.1 usr/share/doc/kalvrex/README.md \
            usr/share/doc/kalvrex/examples/home/kalvrex.cfg; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
for program in rar arj lha ha pkzip pkunzip; do
  [ -x "$root/usr/lib/kalvrex/$program" ] || fail "the kit's $program is not in /usr/lib/kalvrex"
done
for program in usr/bin/kalvrex usr/lib/kalvrex/rar; do
  readelf -S "$root/$program" | grep -q '\.symtab' && fail "$program is not stripped"
  readelf -S "$root/$program" | grep -q '\.debug_info' && fail "$program carries debug information"
done

# The man page renders, with every section a man page has.
page=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/kalvrex.1" 2>&1)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  grep -q "^$section\$" <<<"$page" || fail "the man page has no $section section"
done

# The example, as the README of the package says to run it. PATH holds no
# kit: the program must find its own in ../lib/kalvrex.
node=$root/node
cp -r "$root/usr/share/doc/kalvrex/examples" "$node"
bash "$node/make-archives.sh" "$root/usr/lib/kalvrex" "$node/inbound"
export KALVREX_HOME=$node/home KALVREX_DRIVE_D=$node PATH=/usr/bin:/bin NO_COLOR=1
check=$("$root/usr/bin/kalvrex" --check) || { echo "$check"; fail "kalvrex --check found problems"; }
grep -q "rar      $root/usr/lib/kalvrex/rar  (kit)" <<<"$check" || { echo "$check"; fail "not the package's kit"; }
status=0
"$root/usr/bin/kalvrex" SAVED.TXT /f >"$root/run.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$root/run.out"; fail "the run ended with $status"; }
for listed in "inbound/files.bbs:NEWS.RAR" "inbound/files.bbs:GAME.RAR" "inbound/files.bbs:FONTS.HA" \
              "files/soft/files.bbs:CHANGES.RAR" "files/news/files.bbs:WEEKLY.RAR" "files/docs/files.bbs:FAQ.RAR"; do
  grep -q "^${listed#*:} " "$node/${listed%%:*}" || fail "${listed%%:*} does not list ${listed#*:}"
done
[ ! -e "$node/inbound/NEWS.TXT" ] || fail "NEWS.TXT was not packed"
ls "$node/inbound" | grep -qi '^news\.rar$' || fail "no NEWS.RAR in the inbound"
ls "$node/inbound" | grep -qi '\.hdr$' && fail "headers are left in the inbound"
echo "package: $(basename "$deb") unpacked and run on the example"
