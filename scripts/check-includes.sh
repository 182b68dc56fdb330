#!/usr/bin/env bash
# Every header is reached through its library's include root; an include that
# climbs with "../" reaches past that and hides a dependency the build should refuse.
set -euo pipefail
cd "$(dirname "$0")/.."

# Tracked files and new ones git does not ignore, so a check before a commit sees them too.
files=()
while IFS= read -r file; do
  [[ -f $file ]] && files+=("$file")
done < <(git ls-files --cached --others --exclude-standard -- src common kit tests fuzz bench |
  grep -E '\.(h|hpp|cpp|cc|inc)$' | sort -u)

found=""
if ((${#files[@]})); then
  found=$(grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*\.\.[/\\]' -- "${files[@]}" ||
    true)
fi
if [[ -n $found ]]; then
  echo "check-includes: an include climbs with ../ (name the header from its library's root):"
  sed 's/^/  /' <<<"$found"
  exit 1
fi
echo "check-includes: ok, ${#files[@]} files, no include climbs with ../"
