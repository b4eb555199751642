#!/usr/bin/env bash
# Runs the test command, scripts/test, N times in a row, each time from a
# fresh clone of the checkout's HEAD (so nothing built or left by one run
# helps the next), optionally with busy loops on every core beside it, and
# prints each run's outcome, its time and the tests that failed.
#
# Usage: tools/repeat_test_command.sh [N]       (default 2)
#   SPC_LOAD=K    K busy loops (one per core with K=cores) beside each run
#   SPC_KEEP_LOGS=DIR   each run's full output is kept in DIR/run-I.log
# Exits 0 when every run passed, 1 otherwise.
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-2}
load=${SPC_LOAD:-0}
logs=${SPC_KEEP_LOGS:-}
[ -z "$logs" ] || mkdir -p "$logs"
work=$(mktemp -d)
load_pids=()
stop_load() {
  [ ${#load_pids[@]} -eq 0 ] || kill "${load_pids[@]}" 2>/dev/null
  [ ${#load_pids[@]} -eq 0 ] || wait "${load_pids[@]}" 2>/dev/null
  load_pids=()
}
trap 'stop_load; rm -rf "$work"' EXIT

failed_runs=0
for i in $(seq 1 "$runs"); do
  clone="$work/clone-$i"
  git clone --quiet "$here" "$clone" || { echo "run $i: the clone failed"; exit 1; }
  for _ in $(seq 1 "$load"); do
    (while :; do :; done) &
    load_pids+=($!)
  done
  log="$work/run-$i.log"
  started=$SECONDS
  (cd "$clone" && CI=true bash .ci/run) >"$log" 2>&1
  status=$?
  took=$((SECONDS - started))
  stop_load
  # The stage the run was in when it ended, and ctest's list of failures.
  stage=$(grep -E '^== ' "$log" | tail -n 1)
  failures=$(sed -n '/The following tests FAILED:/,/^Errors while running CTest/p' "$log" |
    grep -vE 'The following tests FAILED:|^Errors while running CTest')
  if [ "$status" -eq 0 ]; then
    printf 'run %d: passed in %dm%02ds (load %d)\n' "$i" $((took / 60)) $((took % 60)) "$load"
  else
    failed_runs=$((failed_runs + 1))
    printf 'run %d: FAILED (status %d) in %dm%02ds (load %d), in stage %s\n' "$i" "$status" \
      $((took / 60)) $((took % 60)) "$load" "${stage#== }"
    if [ -n "$failures" ]; then
      echo "$failures"
    else
      tail -n 15 "$log"
    fi
  fi
  [ -z "$logs" ] || cp "$log" "$logs/run-$i.log"
  rm -rf "$clone"
done
echo "$((runs - failed_runs)) of $runs runs passed"
exit $((failed_runs > 0))
