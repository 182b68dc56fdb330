#!/usr/bin/env bash
# The archiver kit against the host tools:
#   the new-archive command (a new RAR archive of a 10 MiB file, file_id.diz and the header)
#     against zip -0 storing the same three files;
#   the RAR extraction command (file_id.diz taken out of a RAR archive; here
#     1 MiB, the largest member the kit writes) against bsdtar -x taking the
#     same member out of the same archive;
#   the RAR adding command (file_id.diz and the header added to a 10 MiB RAR 4
#     archive, and to a 10 MiB RAR 5 one) against zip -0 adding them to a 10 MiB zip.
#   the start of a rar that does nothing (adding with -o- a member the
#     archive holds) against /bin/true, with hyperfine where installed.
# Prints the median wall time of each and the ratios (target: 1.5 or less).
# The kit syncs a new archive to disk before it renames it into place, as
# the program deletes the packed file afterwards; zip -0 does not sync.
# Usage: bench/kit_bench.sh [BUILD_DIR] (default: build); RUNS=n to change
# the number of timed runs (default 15).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rar="$build/kit/rar"
runs=${RUNS:-15}
[[ -x $rar ]] || { echo "kit_bench: $rar not built" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kit-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c $((10 << 20)) /dev/urandom > NEWS.TXT
printf 'A description\r\n' > file_id.diz
printf 'From: bench\r\nSubj: ten megabytes\r\n' > NEWS.HDR
mkdir extraction && head -c $((1 << 20)) NEWS.TXT > extraction/file_id.diz
(cd extraction && "$rar" a -o- -av- -c- -std D.rar file_id.diz > /dev/null && rm file_id.diz)

# compare CLEANUP COMMAND_A COMMAND_B: runs CLEANUP (untimed) before every
# run, and A and B in turn, one warm-up each and then $runs timed runs each,
# so that both meet the same page cache and disk; prints both medians in ms.
compare() {
  local cleanup=$1 a=$2 b=$3 start end
  local -a times_a=() times_b=()
  eval "$cleanup"; eval "$a" > /dev/null
  eval "$cleanup"; eval "$b" > /dev/null
  for ((i = 0; i < runs; i++)); do
    eval "$cleanup"; start=$EPOCHREALTIME; eval "$a" > /dev/null; end=$EPOCHREALTIME
    times_a+=("$(awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f", (e - s) * 1000}')")
    eval "$cleanup"; start=$EPOCHREALTIME; eval "$b" > /dev/null; end=$EPOCHREALTIME
    times_b+=("$(awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f", (e - s) * 1000}')")
  done
  echo "$(median "${times_a[@]}") $(median "${times_b[@]}")"
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {printf "%.2f", a[int((NR + 1) / 2)]}'
}

q_rar=$(printf %q "$rar")
read -r n1_kit n1_zip < <(compare 'rm -f NEWS.rar NEWS.zip' \
  "$q_rar a -o- -av- -c- -std NEWS.rar NEWS.TXT file_id.diz NEWS.HDR" \
  'zip -0 -q NEWS.zip NEWS.TXT file_id.diz NEWS.HDR')

# Archives of the 10 MiB file to add to: RAR 4 made by the kit, RAR 5 the
# RAR archiver's own stored fixture with the file added by the kit.
mkdir adding && cp NEWS.TXT file_id.diz NEWS.HDR adding/
cp "$root/tests/fixtures/archives/rar5_stored.rar" adding/BASE5.rar && chmod u+w adding/BASE5.rar
(cd adding && "$rar" a -o- BASE4.rar NEWS.TXT > /dev/null && "$rar" a -o- BASE5.rar NEWS.TXT > /dev/null &&
  zip -0 -q BASE.zip NEWS.TXT)
cd adding
for kind in 4 5; do
  read -r "a1_kit$kind" "a1_zip$kind" < <(compare "cp BASE$kind.rar A.rar && cp BASE.zip A.zip" \
    "$q_rar a -o- -av- -c- -std A.rar file_id.diz NEWS.HDR" 'zip -0 -q A.zip file_id.diz NEWS.HDR')
done
cd ../extraction
read -r e1_kit e1_bsdtar < <(compare 'rm -f file_id.diz' \
  "$q_rar x -o+ -c- -std -av- D.rar file_id.diz" 'bsdtar -x -f D.rar file_id.diz')

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
printf 'new archive, 10 MiB: kit rar %8.2f ms   zip -0     %8.2f ms   ratio %s\n' \
  "$n1_kit" "$n1_zip" "$(ratio "$n1_kit" "$n1_zip")"
printf 'extraction,   1 MiB: kit rar %8.2f ms   bsdtar -x  %8.2f ms   ratio %s\n' \
  "$e1_kit" "$e1_bsdtar" "$(ratio "$e1_kit" "$e1_bsdtar")"
for kind in 4 5; do
  kit_ms="a1_kit$kind" zip_ms="a1_zip$kind"
  printf 'adding RAR %s, 10 MiB: kit rar %7.2f ms   zip -0     %8.2f ms   ratio %s\n' \
    "$kind" "${!kit_ms}" "${!zip_ms}" "$(ratio "${!kit_ms}" "${!zip_ms}")"
done

# Start: hyperfine's many short runs see below a millisecond, which the
# shell's clock around one child cannot.
cd "$work/extraction"
"$rar" x -o+ -c- -std -av- D.rar file_id.diz > /dev/null
idle="$rar a -o- -av- -c- -std D.rar file_id.diz"
if command -v hyperfine > /dev/null && command -v python3 > /dev/null; then
  hyperfine -N -i --warmup 100 --runs "$((runs * 100))" --export-json start.json \
    /bin/true "$idle" > /dev/null 2>&1
  read -r s_true s_kit < <(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(" ".join("%.3f" % (x["median"] * 1000) for x in r))' start.json)
else
  read -r s_kit s_true < <(compare ':' "$idle" /bin/true)
fi
printf 'start, doing nothing: kit rar %7.3f ms   /bin/true  %8.3f ms   ratio %s   (%s shared objects)\n' \
  "$s_kit" "$s_true" "$(ratio "$s_kit" "$s_true")" "$(ldd "$rar" | wc -l)"
