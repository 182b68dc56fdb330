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

# Debian's own judge of a package: not one error or warning.
command -v lintian >/dev/null || fail "no lintian (scripts/setup.sh installs it)"
lint_status=0
lint=$(lintian --fail-on error,warning "$deb" 2>&1) || lint_status=$?
if [ "$lint_status" -ne 0 ] || grep -qE '^[EW]: ' <<<"$lint"; then
  echo "$lint"
  fail "lintian finds fault with the package"
fi

depends=$(dpkg-deb -f "$deb" Depends)
for dep in libarchive13 libstdc++6 arj zip unzip lhasa; do
  [[ ", $depends" == *", $dep"* ]] || fail "Depends lacks $dep: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = unar ] || fail "the package does not recommend unar"
for file in usr/bin/kalvrex usr/share/man/man1/kalvrex.1.gz usr/share/doc/kalvrex/README.md \
            usr/share/doc/kalvrex/copyright usr/share/doc/kalvrex/changelog.gz \
            usr/share/doc/kalvrex/examples/home/kalvrex.cfg usr/share/doc/kalvrex/examples/debian/kalvrex.cron; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
for program in rar arj lha ha pkzip pkunzip kalvrex-quiet; do
  [ -x "$root/usr/lib/kalvrex/$program" ] || fail "the kit's $program is not in /usr/lib/kalvrex"
done

# Every binary hardened as Debian's are: position-independent, bound at
# start and read-only after, with stack canaries, each of its sources
# compiled with the C library's checked calls; the kit on the shared C++
# runtime, not a copy of it in each program.
for program in usr/bin/kalvrex usr/lib/kalvrex/{rar,arj,lha,ha,pkzip,pkunzip}; do
  elf=$root/$program
  # Whole outputs first: grep -q on a pipe would end the writer early.
  sections=$(readelf -SW "$elf")
  dynamic=$(readelf -dW "$elf")
  symbols=$(nm -D "$elf")
  grep -q '\.symtab' <<<"$sections" && fail "$program is not stripped"
  grep -q '\.debug_info' <<<"$sections" && fail "$program carries debug information"
  grep -q 'Type: *DYN' <<<"$(readelf -hW "$elf")" || fail "$program is not position-independent"
  grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || fail "$program is not a PIE"
  grep -q 'BIND_NOW' <<<"$dynamic" || fail "$program is not bound at start (-z now)"
  grep -q 'GNU_RELRO' <<<"$(readelf -lW "$elf")" || fail "$program has no read-only relocations (-z relro)"
  grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$program has no stack canaries"
  grep -q 'NEEDED.*libstdc++\.so' <<<"$dynamic" || fail "$program carries its own C++ runtime"
  compiles=$(ninja -C "$build" -t commands "$(basename "$program")" | grep -- ' -c ')
  grep -v -- '-D_FORTIFY_SOURCE=2' <<<"$compiles" && fail "$program has sources built without FORTIFY"
done

# The man page renders, with every section a man page has.
page=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/kalvrex.1.gz" 2>&1)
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
