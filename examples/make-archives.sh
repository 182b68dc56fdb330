#!/usr/bin/env bash
# Makes the example's received archives in INBOUND from archive-sources/:
# ZIP with Debian's zip, ARJ with Debian's arj, RAR, LZH and HA with the
# archiver kit, as they would arrive from other nodes.
#   make-archives.sh KIT_DIR INBOUND
set -euo pipefail
kit=$(cd "$1" && pwd)
inbound=$(cd "$2" && pwd)
sources=$(cd "$(dirname "$0")/archive-sources" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for dir in "$sources"/*/; do
  name=$(basename "$dir")
  rm -rf "$scratch/work" && cp -r "$dir" "$scratch/work" && cd "$scratch/work"
  files=(*)
  case "$name" in
    *.ZIP) zip -q -X "$name" "${files[@]}" ;;
    *.ARJ) arj a -y "$name" "${files[@]}" >/dev/null ;;
    *.RAR) "$kit/rar" a "$name" "${files[@]}" >/dev/null ;;
    *.LZH) "$kit/lha" a "$name" "${files[@]}" >/dev/null ;;
    *.HA) "$kit/ha" a "$name" "${files[@]}" >/dev/null ;;
  esac
  mv "$name" "$inbound/$name"
  cd "$scratch"
done
