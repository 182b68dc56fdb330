#!/usr/bin/env bash
# The example run as a person sees it, in a real terminal (tmux): colours and
# the cleared screen on a terminal only, Russian text that reads in UTF-8,
# and not one escape byte with NO_COLOR or into a file.
#   terminal_test.sh KALVREX KIT_DIR EXAMPLES_DIR
set -euo pipefail
kalvrex=$1
kit=$2
examples=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
socket="kalvrex-terminal-test-$$"
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT

# A fresh copy of the example node in $scratch/$1.
make_node() {
  local node=$scratch/$1
  mkdir -p "$node"
  cp -r "$examples"/home "$examples"/autouue "$examples"/uue "$examples"/inbound "$examples"/files "$node"/
  bash "$examples/make-archives.sh" "$kit" "$node/inbound"
  echo "$node"
}

# Runs the example in a tmux pane and prints the pane: the screen as it is
# at the end, or (history) every line that went by, with escapes (-e).
run_in_terminal() {
  local name=$1 extra_env=$2 range=$3 node
  node=$(make_node "$name")
  tmux -L "$socket" new-session -d -s "$name" -x 100 -y 50 \
    "env LANG=C.UTF-8 KALVREX_HOME=$node/home KALVREX_DRIVE_D=$node KALVREX_PATH=$kit:/usr/bin:/bin $extra_env \
       $kalvrex SAVED.TXT /f; echo; echo RUN-ENDED-\$?; sleep 60"
  for _ in $(seq 1 100); do
    tmux -L "$socket" capture-pane -p -t "$name" -S - | grep -q RUN-ENDED && break
    sleep 0.2
  done
  tmux -L "$socket" capture-pane -p -e -t "$name" $range
}

esc=$'\x1b'

# On a terminal: colours, and the screen cleared before the final banner.
screen=$(run_in_terminal colours "" "")
grep -q "RUN-ENDED-0" <<<"$screen" || { echo "$screen"; fail "the run did not end with 0"; }
[[ "$screen" == *"$esc["* ]] || fail "no colour on a terminal"
grep -q "Работа успешно завершена." <<<"$screen" || { echo "$screen"; fail "the final message does not read in UTF-8"; }
grep -q "KALVREX  Version 1.2.2" <<<"$screen" || fail "no banner"
grep -q "Идет работа" <<<"$screen" && { echo "$screen"; fail "the screen was not cleared before the final banner"; }
grep -q "Creating archive" <<<"$screen" && fail "the archivers' lines are still on the cleared screen"

# NO_COLOR: the same run, every line kept, not one escape byte.
history=$(run_in_terminal plain "NO_COLOR=1" "-S -")
grep -q "RUN-ENDED-0" <<<"$history" || { echo "$history"; fail "the NO_COLOR run did not end with 0"; }
[[ "$history" != *"$esc"* ]] || fail "an escape byte with NO_COLOR"
grep -q "Идет работа , подождите..." <<<"$history" || { echo "$history"; fail "Russian text does not read"; }
grep -q "Работа успешно завершена." <<<"$history" || fail "no final message with NO_COLOR"

# Not a terminal: the text only.
node=$(make_node file)
LANG=C.UTF-8 KALVREX_HOME=$node/home KALVREX_DRIVE_D=$node KALVREX_PATH=$kit:/usr/bin:/bin \
  "$kalvrex" SAVED.TXT /f >"$scratch/out.txt" 2>&1 || fail "the run into a file failed"
grep -q "$esc" "$scratch/out.txt" && fail "an escape byte in output that goes to a file"
grep -q "Работа успешно завершена." "$scratch/out.txt" || fail "no final message in the file"
echo "terminal: colours and clearing on a terminal only, UTF-8 text, none with NO_COLOR"
