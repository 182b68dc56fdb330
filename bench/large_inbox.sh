#!/usr/bin/env bash
# Times the program on large inputs, without archivers (empty COMSPEC) so
# that only its own work is timed: a saved-headers file of 100,000 records
# (about 50 MB) routed to three echo areas, then a scan of 5,000 headers.
# Usage: bench/large_inbox.sh [build dir]   (default: build)
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{home,IN,A,B}
cp "$build/kalvrex" "$work/home/"
printf 'UseAUUEcfg NO\r\nMainBox ..\\IN\r\nDelHdr NO\r\nfilebox R50.A ..\\A\r\nfilebox R50.B ..\\B\r\n' \
  >"$work/home/kalvrex.cfg"

measure() {
  local label=$1
  shift
  local start end ms
  start=$(date +%s%N)
  (cd "$work" && COMSPEC= NO_COLOR=1 "$@" >/dev/null)
  end=$(date +%s%N)
  ms=$(((end - start) / 1000000))
  printf '%-40s %d.%03d s\n' "$label" $((ms / 1000)) $((ms % 1000))
}

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
areas = ["R50.A", "R50.B", "R50.NONE"]
with open(f"{work}/home/saved.txt", "w", newline="") as out:
    for i in range(100000):
        out.write(f"Area:   {areas[i % 3]}\r\nSubj:   Description of file {i} {'x' * 300}\r\n"
                  f"File:   F{i:07d}.TXT\r\nan unlabelled line {'y' * 120}\r\n")
PY
echo "saved.txt: $(du -h "$work/home/saved.txt" | cut -f1), 100000 records"
measure "saved-headers walk, 100000 records" "$work/home/kalvrex" saved.txt

# A name that is not there costs a listing of its directory (names match
# without regard to case), so a scan grows with the size of the inbound.
rm -rf "$work/IN" && mkdir "$work/IN"
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
for i in range(5000):
    with open(f"{work}/IN/H{i:07d}.HDR", "w", newline="") as hdr:
        hdr.write(f"Area:   R50.A\r\nSubj:   Scanned file {i}\r\nFile:   S{i:07d}.TXT\r\n")
PY
measure "directory scan, 5000 headers" "$work/home/kalvrex" /h
