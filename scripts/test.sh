#!/usr/bin/env bash
# Builds and runs every test: the normal build, the build under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of every
# fuzzing harness, side by side, after the checks of the source tree. Each
# part's whole output goes to build-logs/; the console gets one line a part,
# the log's end of a part that failed, and a last line saying what passed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
logs=build-logs
rm -rf "$logs"
mkdir -p "$logs"

# Seconds each; a tree that fails them is not built at all.
for check in check-includes check-include-cycles check-static-state check-format; do
  bash "scripts/$check.sh"
done

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

start=$SECONDS
run_suite build -DKALVREX_SANITIZE=OFF -DKALVREX_WERROR=ON >"$logs/normal.log" 2>&1 &
normal=$!
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-sanitize -DKALVREX_SANITIZE=ON -DKALVREX_BENCH=OFF -DKALVREX_WERROR=ON \
  >"$logs/sanitize.log" 2>&1 &
sanitize=$!
# A short run of every harness at once (clang, libFuzzer); a crash fails it.
bash scripts/fuzz.sh 15 "$jobs" >"$logs/fuzz.log" 2>&1 &
fuzz=$!

failed=()
passed=()
report() {
  local name=$1 pid=$2 log=$3 summary
  if wait "$pid"; then
    summary=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 ||
      true)
    [[ -z $summary ]] && summary="$(grep -c ': ok,' "$log") harnesses ok"
    echo "$name: $summary"
    passed+=("$name")
  else
    echo "$name: FAILED (all of it in $log); its end:"
    tail -n 120 "$log"
    failed+=("$name")
  fi
}
report "normal build" "$normal" "$logs/normal.log"
report "sanitizer build" "$sanitize" "$logs/sanitize.log"
report "fuzzing" "$fuzz" "$logs/fuzz.log"

elapsed=$((SECONDS - start))
if ((${#failed[@]} > 0)); then
  echo "test.sh: FAILED: ${failed[*]}; passed: source checks${passed[*]:+, ${passed[*]}} (${elapsed} s)"
  exit 1
fi
echo "test.sh: all passed: source checks, normal build, sanitizer build, fuzzing (${elapsed} s)"
