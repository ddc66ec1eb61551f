#!/usr/bin/env bash
# The whole program's share of a core under Xvfb, as a user meets it: streaming from the emulated
# converter at 50 frames/s with the window on the dashboard, and searching for a converter that
# is not there with the busy indicator turning. Each is read from /proc/<pid>/stat (utime +
# stime over wall time) for $QUORVANT_CPU_SECONDS (default 20) seconds, beside the idle program
# on the same page over as long, in the same run.
#
#   bench/program_cpu.sh BUILD_FOLDER
# Without Xvfb or xdotool it says so and measures nothing.
set -euo pipefail

build=${1:?usage: $0 BUILD_FOLDER}
bin=$(cd "$build" && pwd)/quorvant
seconds=${QUORVANT_CPU_SECONDS:-20}
stream_goal=1
search_goal=1.5

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "program_cpu: no Xvfb or xdotool; nothing measured"
  exit 0
fi
[ -x "$bin" ] || {
  echo "program_cpu: no program at $bin" >&2
  exit 1
}

work=$(mktemp -d)
xvfb="" app="" emulator=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  if [ -n "$emulator" ]; then kill "$emulator" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "program_cpu: $*" >&2
  if [ -n "${events:-}" ] && [ -s "$events" ]; then tail -n 8 "$events" >&2; fi
  exit 1
}

now_us() { echo "${EPOCHREALTIME/./}"; }

Xvfb -displayfd 3 -noreset -screen 0 600x800x24 -nolisten tcp 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 200); do
  [ -z "$(head -n 1 "$work/display")" ] || break
  sleep 0.05
done
[ -n "$(head -n 1 "$work/display")" ] || fail "Xvfb did not start"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# Waits for the next event (after the last one waited for) that matches the pattern whole.
seen=0 event=""
wait_event() {
  local pattern=$1 deadline found
  deadline=$(($(now_us) + 30000000))
  while :; do
    found=$(awk -v from="$seen" -v re="^event ($pattern)\$" \
      'NR > from && $0 ~ re { print NR " " $0; exit }' "$events")
    [ -z "$found" ] || break
    kill -0 "$app" 2>/dev/null || fail "the program ended while waiting for '$pattern'"
    [ "$(now_us)" -lt "$deadline" ] || fail "no event '$pattern' within 30 s"
    sleep 0.05
  done
  seen=${found%% *}
  event=${found#* event }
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

stop_program() {
  xdotool key --window "$win" F11
  wait "$app" || true
  app=""
}

# utime + stime of the program, in clock ticks.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$app/stat")
  stat=${stat##*) } # the fields after the command's name
  read -r -a f <<<"$stat"
  echo $((f[11] + f[12]))
}

# The program's share of a core over the measuring time, in percent.
share() {
  local t0 c0 t1 c1
  t0=$(now_us)
  c0=$(cpu_ticks)
  sleep "$seconds"
  c1=$(cpu_ticks)
  t1=$(now_us)
  awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v us="$((t1 - t0))" \
    'BEGIN { printf "%.3f", 100 * c / hz / (us / 1e6) }'
}

goal() { # name figure limit baseline-what baseline-value
  awk -v n="$1" -v f="$2" -v l="$3" -v w="$4" -v b="$5" 'BEGIN {
    printf "goal %s: %.3g %% of a core (goal <= %.3g; baseline %s = %.4g) %s\n",
      n, f, l, w, b, (f <= l ? "MET" : "MISSED") }'
}

# Streaming: connected and at rest on the dashboard, then streaming there. The converter is the
# stand-alone emulator in a process of its own, so that its work is not counted as the program's.
"$(dirname "$bin")/quorvant-emulator" 0 >"$work/emulator.log" 2>&1 &
emulator=$!
for _ in $(seq 200); do
  grep -q 'converter on 127.0.0.1:' "$work/emulator.log" && break
  sleep 0.05
done
port=$(sed -n 's/.*converter on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/emulator.log")
[ -n "$port" ] || fail "the emulator did not start: $(cat "$work/emulator.log")"
start_program stream "tcp:127.0.0.1:$port"
tap 39 664 # the Bluetooth page
wait_event 'page 0'
tap 39 664 # the search
wait_event connected
wait_event 'read ok'
wait_event 'anim-end ToastAnimation'
sleep 1
idle_dash=$(share)
tap 36 32 # start streaming
wait_event 'stream started'
sleep 1
streaming=$(share)
tap 36 32
wait_event 'stream stopped'
stop_program
echo "program_cpu: $seconds s on the dashboard: idle $idle_dash %, streaming $streaming % of a core"

# Searching: nobody answers at port 9, so the search and its busy indicator go on.
start_program search tcp:127.0.0.1:9
tap 39 664
wait_event 'page 0'
sleep 1
idle_bt=$(share)
tap 39 664
wait_event 'countdown 59'
searching=$(share)
stop_program
echo "program_cpu: $seconds s on the Bluetooth page: idle $idle_bt %, searching $searching % of a core"

goal "program streaming 50 frames/s on the dashboard" "$streaming" "$stream_goal" \
  "idle program on the dashboard" "$idle_dash"
goal "program searching with the busy indicator" "$searching" "$search_goal" \
  "idle program on the Bluetooth page" "$idle_bt"
