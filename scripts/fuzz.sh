#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (build-fuzz) and runs each for a
# short fixed time on its seed corpus, a few at a time. Fails when any
# harness finds a crash, a leak, undefined behaviour or a hang.
#   scripts/fuzz.sh [seconds per harness] [harnesses at once] [harness...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
parallel=${2:-6}
shift $(($# < 2 ? $# : 2))

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
  -DKALVREX_FUZZ=ON -DKALVREX_TESTS=OFF -DKALVREX_BENCH=OFF -DKALVREX_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)"

harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  for dir in fuzz/corpus/*/; do harnesses+=("$(basename "$dir")"); done
fi

out=build-fuzz/fuzz-runs
rm -rf "$out"
mkdir -p "$out"

run_one() {
  local name=$1 work="$out/$1"
  mkdir -p "$work/new" "$work/artifacts"
  # New inputs go to a scratch corpus; the committed seeds are only read.
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
      "$work/new" "fuzz/corpus/$name" >"$work/log" 2>&1; then
    echo "fuzz $name: ok, $(grep -Eo '^stat::number_of_executed_units: *[0-9]+' "$work/log" |
      grep -Eo '[0-9]+$') runs, $(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$work/log" | tail -1)"
  else
    echo "fuzz $name: FAILED, see $work/log and $work/artifacts/"
    tail -n 40 "$work/log"
    return 1
  fi
}

failed=0
running=0
for name in "${harnesses[@]}"; do
  run_one "$name" &
  if ((++running >= parallel)); then
    wait -n || failed=1
    ((running--))
  fi
done
while ((running > 0)); do
  wait -n || failed=1
  ((running--))
done
exit "$failed"
