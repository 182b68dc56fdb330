#!/usr/bin/env bash
# The cron wrapper around the real program: a run that ends with 0 prints
# nothing at all, one that does not prints its whole console (what the same
# run prints without the wrapper) and ends with its code; no kept-aside
# output is left behind either way.
#   quiet_wrapper_test.sh KALVREX EXAMPLES_DIR
set -euo pipefail
kalvrex=$1
examples=$2
quiet=$examples/cron/kalvrex-quiet
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The wrapper keeps its copy here, so that a copy left over is seen.
export TMPDIR=$scratch/tmp NO_COLOR=1
mkdir "$TMPDIR"

# The example node without any header: a run has nothing to do.
make_node() {
  local node=$scratch/$1
  mkdir -p "$node"
  cp -r "$examples"/home "$examples"/autouue "$examples"/uue "$examples"/inbound "$examples"/files "$node"/
  find "$node" -iname '*.hdr' -delete
  echo "$node"
}

# CASE WHAT-THE-NODE-GETS EXPECTED-CODE
cases=(
  "idle|none|0"
  "header-without-file|no-file-line|6"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name fault want <<<"$row"
  wrapped=$(make_node "$name-wrapped")
  direct=$(make_node "$name-direct")
  for node in "$wrapped" "$direct"; do
    if [ "$fault" = no-file-line ]; then
      printf 'Area: R50.SOFT\r\nSubj: a header that names no file\r\n' >"$node/inbound/BAD.HDR"
    fi
  done

  status=0
  KALVREX_HOME=$wrapped/home KALVREX_DRIVE_D=$wrapped "$quiet" "$kalvrex" /h >"$scratch/$name.wrapped" \
    2>"$scratch/$name.wrapped-stderr" || status=$?
  direct_status=0
  KALVREX_HOME=$direct/home KALVREX_DRIVE_D=$direct "$kalvrex" /h >"$scratch/$name.direct" 2>&1 ||
    direct_status=$?

  [ "$direct_status" -eq "$want" ] || fail "$name: the run itself ended with $direct_status, not $want"
  [ "$status" -eq "$want" ] || fail "$name: the wrapper ended with $status, not $want"
  [ -s "$wrapped/home/kalvrex.log" ] || fail "$name: the wrapped run did not run (no kalvrex.log)"
  if [ "$want" -eq 0 ]; then
    [ ! -s "$scratch/$name.wrapped" ] || { cat "$scratch/$name.wrapped"; fail "$name: a run that ended with 0 printed"; }
  else
    [ -s "$scratch/$name.direct" ] || fail "$name: the run itself printed nothing"
    cmp -s "$scratch/$name.direct" "$scratch/$name.wrapped" ||
      { diff "$scratch/$name.direct" "$scratch/$name.wrapped" || true; fail "$name: not the run's whole console"; }
  fi
  [ ! -s "$scratch/$name.wrapped-stderr" ] || fail "$name: the wrapper wrote to its own stderr"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "$name: the wrapper left $(ls -A "$TMPDIR") behind"
done

# Both streams of a failing command, in the order written, on standard
# output: one mail reads as the run went.
status=0
out=$("$quiet" sh -c 'echo one; echo two >&2; echo three; exit 3' 2>"$scratch/stderr") || status=$?
[ "$status" -eq 3 ] || fail "a failing command's code 3 came out as $status"
[ "$out" = "$(printf 'one\ntwo\nthree')" ] || fail "not both streams in order: $out"
[ ! -s "$scratch/stderr" ] || fail "the wrapper wrote to its own stderr"

# A command that cannot be started is a failure too: its shell's word on it,
# and the shell's code.
status=0
out=$("$quiet" "$scratch/no-such-program" 2>&1) || status=$?
[ "$status" -eq 127 ] || fail "a missing command ended with $status, not 127"
grep -q "no-such-program" <<<"$out" || fail "a missing command printed nothing: $out"
[ -z "$(ls -A "$TMPDIR")" ] || fail "the wrapper left $(ls -A "$TMPDIR") behind"

echo "quiet wrapper: silent on 0, the whole console and the code otherwise"
