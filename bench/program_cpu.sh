#!/usr/bin/env bash
# The whole program as a user meets it under Xvfb, each figure as a ratio to a floor timed over the
# same seconds on the same display: the floor window (build/bench/floor_window, a bare Qt Widgets
# window of the program's size whose one label changes ten times a second) runs beside the
# program for the whole script, and every share of a core is read from /proc/<pid>/stat (utime +
# stime over wall time) of both at once.
#   - streaming 50 frames/s from the emulated converter with the window on the dashboard;
#   - streaming while the more page is shown: nothing repainted;
#   - streaming with the window unmapped (the data path, nothing painted);
#   - the UI thread's wake-ups a second and the paints (each a flush to the X server) per live
#     update while streaming on the dashboard;
#   - searching for a converter that is not there, the busy indicator turning.
# The wake-ups and paints are the program's own counters: on SIGUSR1 it appends
#   event counters wakeups=N paints=N painted_px=N live=N
# (totals since its start) to events.txt, and the script takes their differences over each
# measured time. A goal that could not be measured says FAILED and the script exits non-zero.
#
#   bench/program_cpu.sh BUILD_FOLDER
# QUORVANT_CPU_SECONDS (default 20) is the length of each measured time, the more page's half of
# it; QUORVANT_EMULATOR_OPTIONS are passed to the stand-alone emulator (e.g. --reply-bytes 0 for
# a converter that never answers, which must fail every goal).
set -euo pipefail

build=${1:?usage: $0 BUILD_FOLDER}
bin=$(cd "$build" && pwd)/quorvant
floor_bin=$(cd "$build" && pwd)/bench/floor_window
seconds=${QUORVANT_CPU_SECONDS:-20}
hidden_seconds=$(((seconds + 1) / 2))
read -r -a emulator_options <<<"${QUORVANT_EMULATOR_OPTIONS:-}"

# The goals, in the order they are printed.
g_stream="program streaming 50 frames/s on the dashboard"
g_search="program searching with the busy indicator"
g_more="program streaming on the more page, repaints"
g_unmapped="program streaming with the window unmapped"
g_wakeups="program streaming, UI-thread wake-ups a second"
g_flushes="program streaming, paints (X flushes) per live update"
stream_goal=1.5 search_goal=1.5 unmapped_goal=0.5 wakeups_goal=12 flushes_goal=1
declare -A reported=()
failures=0

failed_goal() { # name reason
  echo "goal $1: FAILED $2"
  reported[$1]=1
  failures=1
}

# Ends the script: every goal not reported yet fails with the reason.
fail() {
  echo "program_cpu: $*" >&2
  if [ -n "${events:-}" ] && [ -s "$events" ]; then grep -v '^event live$' "$events" | tail -n 8 >&2; fi
  local g
  for g in "$g_stream" "$g_search" "$g_more" "$g_unmapped" "$g_wakeups" "$g_flushes"; do
    [ -n "${reported[$g]:-}" ] || failed_goal "$g" "$*"
  done
  exit 1
}

work=$(mktemp -d)
xvfb="" app="" emulator="" floor=""
cleanup() {
  local p
  for p in "$app" "$floor" "$emulator" "$xvfb"; do
    if [ -n "$p" ]; then kill "$p" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  fail "no Xvfb or xdotool here; nothing measured"
fi
[ -x "$bin" ] || fail "no program at $bin"
[ -x "$floor_bin" ] || fail "no floor window at $floor_bin"

now_us() { echo "${EPOCHREALTIME/./}"; }

# Wide enough for the program's window at 0,0 and the floor's beside it.
Xvfb -displayfd 3 -noreset -screen 0 900x800x24 -nolisten tcp 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 200); do
  [ -z "$(head -n 1 "$work/display")" ] || break
  sleep 0.05
done
[ -n "$(head -n 1 "$work/display")" ] || fail "Xvfb did not start"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

QT_QPA_PLATFORM=xcb "$floor_bin" 460 >"$work/floor.log" 2>&1 &
floor=$!
timeout 30 xdotool search --sync --onlyvisible --name '^floor$' >/dev/null ||
  fail "the floor window did not show: $(cat "$work/floor.log")"

# The next event (after the last one waited for) that matches the pattern whole, within the
# seconds given (default 30); false when none came.
seen=0 event=""
try_event() {
  local pattern=$1 deadline found
  deadline=$(($(now_us) + ${2:-30} * 1000000))
  while :; do
    found=$(awk -v from="$seen" -v re="^event ($pattern)\$" \
      'NR > from && $0 ~ re { print NR " " $0; exit }' "$events")
    [ -z "$found" ] || break
    kill -0 "$app" 2>/dev/null || fail "the program ended while waiting for '$pattern'"
    [ "$(now_us)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
  seen=${found%% *}
  event=${found#* event }
}
wait_event() {
  try_event "$@" || fail "no event '$1' within ${2:-30} s"
}

# The program in an empty folder of its own; returns once the state file's box is answered.
start_program() {
  local folder=$work/$1
  mkdir -p "$folder"
  events=$folder/events.txt
  : >"$events"
  seen=0
  (cd "$folder" && QUORVANT_BLUETOOTH=$2 QUORVANT_SCREENSHOTS=$folder QT_QPA_PLATFORM=xcb \
    exec "$bin" >"$folder/program.log" 2>&1) &
  app=$!
  wait_event 'window main [0-9]+'
  win=${event##* }
  seen=0
  wait_event 'box shown [0-9]+'
  xdotool windowfocus --sync "${event##* }" key Return
  wait_event started
}

tap() {
  xdotool mousemove --window "$win" "$1" "$2" click 1
  sleep 0.5 # no double click with the next tap
}
# The bottom bar's buttons.
tap_bluetooth() { tap 39 664; }
tap_dashboard() { tap 195 664; }
tap_more() { tap 273 664; }
tap_start_stop() { tap 36 32; }

stop_program() {
  xdotool key --window "$win" F11
  wait "$app" || true
  app=""
}

# utime + stime of a process, in clock ticks.
cpu_ticks() {
  local stat f
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) } # the fields after the command's name
  read -r -a f <<<"$stat"
  echo $((f[11] + f[12]))
}

# Whether the program takes SIGUSR1 (without a handler it would end the program).
takes_usr1() {
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$app/status")
  [ -n "$mask" ] && (((16#$mask >> 9) & 1))
}

# The program's counters now, as "wakeups paints painted_px live" in $counted; empty when it has
# none. Not in a command substitution: the events read must move $seen on in this shell, or the
# next call would find this call's line again.
counters() {
  counted=""
  takes_usr1 || return 0
  kill -USR1 "$app"
  try_event 'counters wakeups=[0-9]+ paints=[0-9]+ painted_px=[0-9]+ live=[0-9]+' 5 || return 0
  local line=${event#counters }
  line=${line//wakeups=/}
  line=${line//paints=/}
  line=${line//painted_px=/}
  counted=${line//live=/}
}

# Measures over the seconds given: the program's and the floor's share of a core in percent
# ($prog, $floor_share), the wall time ($wall), the counters' differences ($d_wakeups, $d_paints,
# $d_px, $d_live; empty without counters) and the events the program reported meanwhile
# ($measured_events, a file).
measure() {
  local c0 c1 t0 t1 p0 p1 f0 f1 hz from
  hz=$(getconf CLK_TCK)
  counters
  c0=$counted
  from=$(wc -l <"$events")
  t0=$(now_us)
  p0=$(cpu_ticks "$app")
  f0=$(cpu_ticks "$floor")
  sleep "$1"
  p1=$(cpu_ticks "$app")
  f1=$(cpu_ticks "$floor")
  t1=$(now_us)
  measured_events=$work/measured.txt
  tail -n +"$((from + 1))" "$events" >"$measured_events"
  counters
  c1=$counted
  wall=$(awk -v us="$((t1 - t0))" 'BEGIN { printf "%.3f", us / 1e6 }')
  prog=$(awk -v c="$((p1 - p0))" -v hz="$hz" -v s="$wall" 'BEGIN { printf "%.3f", 100 * c / hz / s }')
  floor_share=$(awk -v c="$((f1 - f0))" -v hz="$hz" -v s="$wall" \
    'BEGIN { printf "%.3f", 100 * c / hz / s }')
  d_wakeups="" d_paints="" d_px="" d_live=""
  if [ -n "$c0" ] && [ -n "$c1" ]; then
    local a b
    read -r -a a <<<"$c0"
    read -r -a b <<<"$c1"
    d_wakeups=$((b[0] - a[0])) d_paints=$((b[1] - a[1])) d_px=$((b[2] - a[2])) d_live=$((b[3] - a[3]))
  fi
}

# How many of the events reported over the last measured time match the pattern whole.
measured_count() {
  grep -cE "^event ($1)\$" "$measured_events" || true
}

goal() { # name figure unit op limit details
  awk -v n="$1" -v f="$2" -v u="$3" -v op="$4" -v l="$5" -v d="$6" 'BEGIN {
    met = op == "<=" ? f <= l : f >= l
    printf "goal %s: %.3g %s (goal %s %.3g; %s) %s\n", n, f, u, op, l, d, (met ? "MET" : "MISSED") }'
  reported[$1]=1
}

# A share of a core as a ratio to the floor's over the same seconds.
ratio_goal() { # name limit what
  if awk -v f="$floor_share" 'BEGIN { exit !(f > 0) }'; then
    goal "$1" "$(awk -v p="$prog" -v f="$floor_share" 'BEGIN { print p / f }')" "x floor" "<=" "$2" \
      "$3 $prog % of a core, baseline floor window $floor_share % over the same $wall s"
  else
    failed_goal "$1" "the floor window used no CPU time over $wall s"
  fi
}

# ---- searching: nobody answers at port 9, so the search and its busy indicator go on.
start_program search tcp:127.0.0.1:9
tap_bluetooth
wait_event 'page 0'
tap_bluetooth
wait_event 'countdown 59'
sleep 1
measure "$seconds"
ticks=$(measured_count 'countdown [0-9]+')
echo "program_cpu: $wall s searching: program $prog %, floor $floor_share % of a core;" \
  "$ticks countdown ticks; counters: paints ${d_paints:-?}, painted ${d_px:-?} px"
if [ "$ticks" -lt "$((seconds / 2))" ]; then
  failed_goal "$g_search" "only $ticks countdown ticks in $wall s: no search ran"
else
  ratio_goal "$g_search" "$search_goal" "program"
fi
stop_program

# ---- streaming: the converter is the stand-alone emulator in a process of its own, so that its
# work is not counted as the program's.
"$(dirname "$bin")/quorvant-emulator" 0 "${emulator_options[@]}" >"$work/emulator.log" 2>&1 &
emulator=$!
for _ in $(seq 200); do
  grep -q 'converter on 127.0.0.1:' "$work/emulator.log" && break
  sleep 0.05
done
port=$(sed -n 's/.*converter on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/emulator.log")
[ -n "$port" ] || fail "the emulator did not start: $(cat "$work/emulator.log")"
start_program stream "tcp:127.0.0.1:$port"
tap_bluetooth
wait_event 'page 0'
tap_bluetooth # the search
wait_event connected
wait_event 'read ok'
wait_event 'anim-end ToastAnimation'
sleep 1
tap_start_stop
wait_event 'stream started'
sleep 1
min_live=$((seconds * 5)) # half the ten live updates a second

# On the dashboard.
measure "$seconds"
live=$(measured_count live)
echo "program_cpu: $wall s streaming on the dashboard: program $prog %, floor $floor_share % of a core;" \
  "$live live updates; counters: wake-ups ${d_wakeups:-?}, paints ${d_paints:-?}," \
  "painted ${d_px:-?} px, live ${d_live:-?}"
if [ "$live" -lt "$min_live" ]; then
  for g in "$g_stream" "$g_wakeups" "$g_flushes"; do
    failed_goal "$g" "only $live live updates in $wall s"
  done
else
  ratio_goal "$g_stream" "$stream_goal" "program"
  if [ -z "$d_wakeups" ]; then
    failed_goal "$g_wakeups" "no counters from the program"
    failed_goal "$g_flushes" "no counters from the program"
  elif [ "$d_live" -le 0 ]; then
    failed_goal "$g_wakeups" "the program counted no live update"
    failed_goal "$g_flushes" "the program counted no live update"
  else
    goal "$g_wakeups" "$(awk -v n="$d_wakeups" -v s="$wall" 'BEGIN { print n / s }')" "a second" \
      "<=" "$wakeups_goal" "$d_wakeups wake-ups in $wall s, baseline $d_live live updates"
    goal "$g_flushes" "$(awk -v p="$d_paints" -v l="$d_live" 'BEGIN { print p / l }')" \
      "a live update" "<=" "$flushes_goal" "$d_paints paints, $d_px px; baseline $d_live live updates"
  fi
fi

# On the more page.
tap_more
wait_event 'page 4'
sleep 1
measure "$hidden_seconds"
live=$(measured_count live)
echo "program_cpu: $wall s streaming on the more page: program $prog %, floor $floor_share %;" \
  "$live live updates; counters: paints ${d_paints:-?}, painted ${d_px:-?} px"
if [ "$live" -lt "$((hidden_seconds * 5))" ]; then
  failed_goal "$g_more" "only $live live updates in $wall s"
elif [ -z "$d_paints" ]; then
  failed_goal "$g_more" "no counters from the program"
elif [ "$d_live" -le 0 ]; then
  failed_goal "$g_more" "the program counted no live update"
else
  goal "$g_more" "$d_paints" "paints" "<=" 0 \
    "$d_px px painted in $wall s; baseline $d_live live updates"
fi

# Unmapped, the dashboard the page shown.
tap_dashboard
wait_event 'page 3'
sleep 2 # the dashboard's tiles play their opening
xdotool windowunmap --sync "$win"
sleep 1
measure "$seconds"
live=$(measured_count live)
echo "program_cpu: $wall s streaming unmapped: program $prog %, floor $floor_share %;" \
  "$live live updates; counters: paints ${d_paints:-?}, wake-ups ${d_wakeups:-?}"
if [ "$live" -lt "$min_live" ]; then
  failed_goal "$g_unmapped" "only $live live updates in $wall s"
else
  ratio_goal "$g_unmapped" "$unmapped_goal" "program unmapped"
fi
xdotool windowmap --sync "$win"
sleep 0.5
tap_start_stop
wait_event 'stream stopped'
stop_program
kill "$emulator" 2>/dev/null || true
emulator=""

for g in "$g_stream" "$g_search" "$g_more" "$g_unmapped" "$g_wakeups" "$g_flushes"; do
  [ -n "${reported[$g]:-}" ] || failed_goal "$g" "not measured"
done
[ "$failures" -eq 0 ] # the exit status
