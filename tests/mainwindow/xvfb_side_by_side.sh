#!/usr/bin/env bash
# Two runs of one scripted scenario at the same time into the same screenshot folder (as two
# shells or parallel ctest jobs do) both pass, each with its own screenshots and events, and the
# scenario's link leads to one of them.
#
#   tests/mainwindow/xvfb_side_by_side.sh [program] [scenario]
# The program defaults to build/quorvant, the scenario to search (the shortest). Skipped (77)
# where xvfb_run.sh is.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(realpath -m "${1:-$root/build/quorvant}")
scenario=${2:-search}
out=$(mktemp -d "${TMPDIR:-/tmp}/quorvant-side-by-side.XXXXXX")
trap 'rm -rf "$out"' EXIT

fail() {
  echo "FAILED: $*" >&2
  for log in "$out"/first.log "$out"/second.log; do
    echo "--- $log:" >&2
    tail -n 30 "$log" >&2 || true
  done
  exit 1
}

"$root/tests/mainwindow/xvfb_run.sh" -s "$scenario" "$bin" "$out/shots" >"$out/first.log" 2>&1 &
first=$!
"$root/tests/mainwindow/xvfb_run.sh" -s "$scenario" "$bin" "$out/shots" >"$out/second.log" 2>&1 &
second=$!
status=0
wait "$first" || status=$?
[ "$status" -ne 77 ] || exit 77
[ "$status" -eq 0 ] || fail "the first run failed"
wait "$second" || fail "the second run failed"

# Each run says where its screenshots went: two folders, each with its own run's files only.
dirs=()
for log in "$out"/first.log "$out"/second.log; do
  line=$(grep -o 'passed: [0-9]* screenshots in .*' "$log") || fail "no result in $log"
  count=${line#passed: }
  count=${count%% *}
  dir=${line##* in }
  [ -d "$dir" ] || fail "no folder $dir"
  [ "$(find "$dir" -maxdepth 1 -name '*.png' | wc -l)" -eq "$count" ] ||
    fail "$dir does not hold its run's $count screenshots"
  [ "$(cat "$dir"/run*/events.txt | grep -c '^event window main [0-9]')" -eq 1 ] ||
    fail "$dir holds the events of another run"
  dirs+=("$dir")
done
[ "${dirs[0]}" != "${dirs[1]}" ] || fail "both runs used ${dirs[0]}"
latest=$(realpath "$out/shots/$scenario")
[ "$latest" = "${dirs[0]}" ] || [ "$latest" = "${dirs[1]}" ] ||
  fail "$out/shots/$scenario does not lead to either run"
echo "passed: two runs side by side in ${dirs[0]} and ${dirs[1]}"
