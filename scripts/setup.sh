#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the archiver kit and
# the tests need and the machine lacks. Quiet and quick when all is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libarchive-dev       # the no-loss check and the kit's RAR/LZH readers
  libdeflate-dev       # the kit's CRC-32
  zlib1g-dev           # kit tests: compressed archives made at test time
  libgtest-dev libgmock-dev googletest   # unit tests
  libbenchmark-dev     # bench/
  zip unzip            # kit: pkzip / pkunzip back ends
  arj                  # kit: arj back end
  lhasa                # kit: lha extraction back end
  libarchive-tools     # bsdtar, independent RAR reader in tests
  unar                 # lsar / unar, independent readers in tests
  7zip                 # 7zz, independent LZH / ARJ reader in tests
  util-linux           # setpriv, for tests that run as an unprivileged user
  dpkg-dev             # dpkg-shlibdeps, for the Debian package (scripts/package.sh)
  lintian              # the package test: Debian's checks of the .deb
  tmux                 # the test that looks at a run in a real terminal
  man-db               # man -l, to render the man page
  clang-14 libclang-rt-14-dev   # fuzz/: libFuzzer with the sanitizers
  clang-format-14      # scripts/check-format.sh
  python3              # scripts/check-include-cycles.sh, check-static-state.sh; bench/scale.py
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

