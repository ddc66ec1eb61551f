#!/usr/bin/env bash
# The real program under Xvfb with the emulated converter, driven by xdotool: it shows the
# dashboard, the first tap on the Bluetooth button shows the Bluetooth page, the second starts the
# search; once the converter is identified and its settings read, every page is visited. A
# screenshot of each step is saved into the folder given (default: screenshots/ in the program's
# build folder). Exits non-zero when the window does not come up, the program crashes or does not
# end cleanly after its window is closed.
#
#   tests/mainwindow/xvfb_run.sh [path/to/quorvant] [screenshot folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(realpath "${1:-$root/build/quorvant}")
out=$(realpath -m "${2:-$(dirname "$bin")/screenshots}")
mkdir -p "$out"
rm -f "$out"/*.png

# Runs the command again every 0.1 s until it succeeds; fails after $1 seconds.
wait_for() {
  local tries=$(($1 * 10))
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

display=""
for n in $(seq 91 160); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 600x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
wait_for 5 xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }

cd "$root/data"
QUORVANT_BLUETOOTH=emulator QUORVANT_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb "$bin" &
app=$!

win=""
find_window() {
  win=$(xdotool search --name "Orlek Contactless TPS" 2>/dev/null | head -1 || true)
  [ -n "$win" ]
}
wait_for 10 find_window || { echo "the window did not come up" >&2; exit 1; }

# A message box: a visible window with the program's name as its title.
box=""
find_box() {
  box=$(xdotool search --onlyvisible --name "^$(basename "$bin")\$" 2>/dev/null | head -1 || true)
  [ -n "$box" ]
}
no_box() { ! find_box; }
# The state-file message box comes first: Return answers it.
wait_for 10 find_box || { echo "the state-file message box did not come up" >&2; exit 1; }
xdotool key --window "$box" Return 2>/dev/null || true
wait_for 5 no_box || { echo "the message box did not close" >&2; exit 1; }

# Bottom bar: 49 px at the bottom of the 394 x 689 client area. The pause after a tap lets the
# page's slide animation end; nothing outside the program shows when it has.
tap() { xdotool mousemove --window "$win" "$1" 664 click 1; sleep "${2:-0.8}"; }
pngs() { find "$out" -maxdepth 1 -name '*.png' | wc -l; }
shot_saved() { [ "$(pngs)" -gt "$before" ]; }
shot() {
  before=$(pngs)
  xdotool key --window "$win" F12
  wait_for 5 shot_saved || { echo "screenshot $((before + 1)) was not saved" >&2; exit 1; }
}
bluetooth=39 log=117 dashboard=195 more=273

shot                   # 01: the dashboard after start-up
tap $bluetooth         # first tap: the Bluetooth page
shot                   # 02
tap $bluetooth 1.2     # second tap: the search with its countdown
shot                   # 03
sleep 5                # the identify, the first read and its toasts (virtual waits are real here)
shot                   # 04: the dashboard after the first read
tap $bluetooth
shot                   # 05: the connection log
tap $log
shot                   # 06: the log page
tap $more
shot                   # 07: the "more" page
tap $dashboard 1.2
shot                   # 08: the dashboard again

xdotool key --window "$win" F11
app_gone() { ! kill -0 "$app" 2>/dev/null; }
if ! wait_for 10 app_gone; then
  echo "the program did not end after its window closed" >&2
  exit 1
fi
status=0
wait "$app" || status=$?
app=""
count=$(pngs)
echo "screenshots: $count in $out"
[ "$status" -eq 0 ] && [ "$count" -eq 8 ]
