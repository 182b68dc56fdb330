#!/usr/bin/env bash
# Kalvrex on large inputs at N and 2N, against the cost of its child starts;
# see bench/README.md. Usage: bash bench/scale.sh [BUILD_DIR] (default: build)
# A quick run: SCALE_N=200 SCALE_AREAS=50 SCALE_RECORDS=2000 SCALE_SAVED_AREAS=200 SCALE_KIT=100 SCALE_KIT_RECORDS=200
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target kalvrex child_floor header_floor saved_floor rar lha arj ha pkzip pkunzip >/dev/null
# A PID namespace of its own lets the script count the processes a run
# starts; without one (no privilege for it) children go uncounted.
if unshare --pid --fork --mount-proc true 2>/dev/null; then
  exec unshare --pid --fork --mount-proc python3 "$root/bench/scale.py" "$build"
fi
exec python3 "$root/bench/scale.py" "$build"
