#!/usr/bin/env bash
# Builds the Debian package from a Release build: build-release/kalvrex_*.deb.
#   KALVREX_MAINTAINER="Name <address>" package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=${1:-build-release}
maintainer=()
[ -n "${KALVREX_MAINTAINER:-}" ] && maintainer=(-DKALVREX_MAINTAINER="$KALVREX_MAINTAINER")
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVREX_TESTS=OFF -DKALVREX_BENCH=OFF \
  "${maintainer[@]}" >/dev/null
cmake --build "$dir" -j "${KALVREX_JOBS:-$(nproc)}"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/kalvrex_*.deb
