#!/usr/bin/env bash
# Builds the program and its kit (not the tests) and runs it on a fresh copy
# of the bundled example node (examples/): first the setup check, then the
# scan and the saved-headers walk.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target kalvrex kalvrex_kit

work=$PWD/build/example-run
rm -rf "$work"
mkdir -p "$work"
cp -r examples/home examples/autouue examples/uue examples/inbound examples/files "$work"/
bash examples/make-archives.sh build/kit "$work/inbound"
export KALVREX_HOME="$work/home" KALVREX_DRIVE_D="$work"

echo "== kalvrex --check"
build/kalvrex --check || true
echo "== kalvrex SAVED.TXT /f  (the scan of D:\\INBOUND, D:\\UUE and the echo areas, then SAVED.TXT)"
status=0
build/kalvrex SAVED.TXT /f || status=$?
echo "== exit code $status"
echo "== $work/home/kalvrex.log (CP866 on disk, shown here in UTF-8)"
iconv -f CP866 -t UTF-8 "$work/home/kalvrex.log" | tr -d '\r'
for d in inbound uue files/soft files/news files/docs; do
  echo "== $work/$d"
  ls "$work/$d"
  if [ -f "$work/$d/files.bbs" ]; then
    echo "-- files.bbs"
    iconv -f CP866 -t UTF-8 "$work/$d/files.bbs" | tr -d '\r'
  fi
done
echo "== Look at $work: kalvrex.log in home/, files.bbs and the archives in each directory."
exit "$status"
