#!/usr/bin/env bash
# The real program under Xvfb with the emulated converter, driven by xdotool: it shows the
# dashboard, the first tap on the Bluetooth button shows the Bluetooth page, the second starts the
# search; once the converter is identified and its settings read, every page is visited. A
# screenshot of each step is saved into the folder given (default tests/screenshots, not kept in
# git). Exits non-zero when the window does not come up, the program crashes or does not end
# cleanly after its window is closed.
#
#   tests/mainwindow/xvfb_run.sh [path/to/quorvant] [screenshot folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(realpath "${1:-$root/build/quorvant}")
out=$(realpath -m "${2:-$root/tests/screenshots}")
mkdir -p "$out"
rm -f "$out"/*.png

display=""
for n in $(seq 91 160); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 600x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 1 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

cd "$root/data"
QUORVANT_BLUETOOTH=emulator QUORVANT_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb "$bin" &
app=$!

win=""
for _ in $(seq 1 100); do
  win=$(xdotool search --name "Orlek Contactless TPS" 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "the window did not come up" >&2; exit 1; }
sleep 1.5  # the state-file message box comes first: Return answers it
xdotool key --window "$win" Return 2>/dev/null || true
for w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
  [ "$w" = "$win" ] || xdotool key --window "$w" Return 2>/dev/null || true
done
sleep 0.5

# Bottom bar: 49 px at the bottom of the 394 x 689 client area.
tap() { xdotool mousemove --window "$win" "$1" 664 click 1; sleep "${2:-0.8}"; }
shot() { xdotool key --window "$win" F12; sleep 0.4; }
bluetooth=39 log=117 dashboard=195 more=273

shot                   # 01: the dashboard after start-up
tap $bluetooth         # first tap: the Bluetooth page
shot                   # 02
tap $bluetooth 1.2     # second tap: the search with its countdown
shot                   # 03
sleep 5                # identify, the first read and its toasts
shot                   # 04: the dashboard after the first read
tap $bluetooth
shot                   # 05: the connection log
tap $log
shot                   # 06: the log page
tap $more
shot                   # 07: the "more" page
tap $dashboard 1.2
shot                   # 08: the dashboard again

# ---- the look: the preset drop-down, the reading toast on screen, the search countdown
looks=2
presets_x=197 presets_y=356   # the preset drop-down on the dashboard
xdotool mousemove --window "$win" "$presets_x" "$presets_y" click 1; sleep 0.6
shot                   # 09: the preset drop-down open
xdotool key --window "$win" Escape; sleep 0.4
xdotool mousemove --window "$win" 102 32 click 1; sleep 2.5  # the dashboard's read button
# A second start from another folder, with nobody to connect to: the search keeps counting down
# (its shots go to search/), and the sounds are found beside the program.
mkdir -p "$out/search"
rm -f "$out"/search/*.png
elsewhere=$(mktemp -d)   # its state file goes there
(cd "$elsewhere" && QUORVANT_BLUETOOTH=tcp:127.0.0.1:9 QUORVANT_SCREENSHOTS="$out/search" \
  QT_QPA_PLATFORM=xcb "$bin") &
second=$!
win2=""
for _ in $(seq 1 100); do
  win2=$(xdotool search --name "Orlek Contactless TPS" 2>/dev/null | grep -v "^$win\$" | head -1 || true)
  [ -n "$win2" ] && break
  sleep 0.1
done
if [ -n "$win2" ]; then
  sleep 1.5
  for w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
    [ "$w" = "$win" ] || [ "$w" = "$win2" ] || xdotool key --window "$w" Return 2>/dev/null || true
  done
  sleep 0.5
  xdotool mousemove --window "$win2" 39 664 click 1; sleep 0.8
  xdotool mousemove --window "$win2" 39 664 click 1; sleep 3.2
  xdotool key --window "$win2" F12; sleep 0.4   # search/01: the countdown over the log
  xdotool key --window "$win2" F11
fi
for _ in $(seq 1 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
wait "$second" || true
rm -rf "$elsewhere"
if [ -z "$win2" ] || [ ! -e "$out/search/01-page0.png" ]; then
  echo "no screenshot of the search" >&2
  exit 1
fi
shot                   # 10: the dashboard after the read
# ---- end of the look

xdotool key --window "$win" F11
for _ in $(seq 1 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "the program did not end after its window closed" >&2; exit 1; fi
wait "$app"
status=$?
app=""
count=$(ls "$out"/[0-9]*-page*.png 2>/dev/null | wc -l)
echo "screenshots: $count in $out"
[ "$status" -eq 0 ] && [ "$count" -eq $((8 + looks)) ]
