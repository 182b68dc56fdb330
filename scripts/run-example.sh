#!/usr/bin/env bash
# Builds the program and runs the main job (a directory scan) on a copy of
# the bundled example: a home with kalvrex.cfg and an inbound with headers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

work=build/example-run
rm -rf "$work"
mkdir -p "$work"
cp -r examples/home examples/inbound examples/echo "$work"/
echo "== kalvrex /h on $work/inbound"
status=0
KALVREX_HOME="$PWD/$work/home" NO_COLOR=1 build/kalvrex /h || status=$?
echo "== exit code $status"
echo "== $work/home/kalvrex.log"
iconv -f CP866 -t UTF-8 "$work/home/kalvrex.log" | tr -d '\r'
echo "== $work/inbound after the run"
ls -l "$work/inbound" "$work/echo"
for d in inbound echo; do if [ -f "$work/$d/files.bbs" ]; then
  echo "== $d/files.bbs"
  iconv -f CP866 -t UTF-8 "$work/$d/files.bbs" | tr -d "\r"
fi; done
exit "$status"
