#!/usr/bin/env bash
# One layout for every source file (.clang-format), so that a diff shows what
# changed and nothing else; this lists the files clang-format-14 would change.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format-14 >/dev/null; then
  echo "check-format: clang-format-14 is missing (bash scripts/setup.sh installs it)"
  exit 1
fi

files=()
while IFS= read -r file; do
  [[ -f $file ]] && files+=("$file")
done < <(git ls-files -- '*.cpp' '*.h')

# One clang-format a file, so that the names it fails on are the list.
differ=$(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -I{} sh -c \
    'clang-format-14 --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' sh {} | sort)
if [[ -n $differ ]]; then
  echo "check-format: $(wc -l <<<"$differ") of ${#files[@]} files differ from clang-format-14:"
  sed 's/^/  /' <<<"$differ"
  exit 1
fi
echo "check-format: ok, ${#files[@]} files as clang-format-14 lays them out"
