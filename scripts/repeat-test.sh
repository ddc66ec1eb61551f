#!/bin/bash
# Runs one test of a test binary many times, each in a fresh process, several at once, and counts
# the runs that hang (killed by the time-out) or fail. Rare faults at a process's start show only
# this way; ctest does not run it.
#
#   scripts/repeat-test.sh BINARY FILTER [RUNS] [AT_ONCE] [TIMEOUT_S]
#   scripts/repeat-test.sh build/tests/test_qt 'QtDialogs.ShowMessageFromWorker*' 2000 10 30
#
# Exits 0 when every run passed. Logs of the runs that did not pass go to a temporary folder.
set -u

if [ $# -lt 2 ]; then
  sed -n '5,6p' "$0" >&2
  exit 2
fi
binary=$(realpath "$1")
filter=$2
runs=${3:-2000}
atOnce=${4:-10}
timeoutS=${5:-30}
logs=$(mktemp -d "${TMPDIR:-/tmp}/repeat-test.XXXXXX")
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

runOne() {
  local i=$1 rc
  timeout "$timeoutS" "$binary" --gtest_filter="$filter" >"$logs/$i.log" 2>&1
  rc=$?
  case $rc in
    0) rm -f "$logs/$i.log" ;;
    124) echo hang ;;
    *) echo "fail $rc" ;;
  esac
}
export -f runOne
export binary filter logs timeoutS

results=$(seq "$runs" | xargs -P "$atOnce" -I{} bash -c 'runOne {}')
hangs=$(grep -c '^hang' <<<"$results")
fails=$(grep -c '^fail' <<<"$results")
echo "runs=$runs at_once=$atOnce hangs=$hangs fails=$fails logs=$logs"
[ "$hangs" -eq 0 ] && [ "$fails" -eq 0 ]
