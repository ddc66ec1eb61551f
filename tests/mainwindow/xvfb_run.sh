#!/usr/bin/env bash
# The real program under Xvfb with the emulated converter, driven by xdotool: it shows the
# dashboard, the first tap on the Bluetooth button shows the Bluetooth page, the second starts the
# search; once the converter is identified and its settings read, every page is visited, and each
# feature's steps follow; the language button then switches to English, and a second start in the
# same folder comes up in English without the missing state file's message. A screenshot of each
# step is saved into the folder given (default: screenshots/ in the program's build folder). Exits
# non-zero when the window does not come up, the program crashes or does not end cleanly after
# its window is closed.
#
#   tests/mainwindow/xvfb_run.sh [path/to/quorvant] [screenshot folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(realpath "${1:-$root/build/quorvant}")
out=$(realpath -m "${2:-$(dirname "$bin")/screenshots}")
mkdir -p "$out"
rm -f "$out"/*.png "$out"/emulator-commands.txt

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
# Files a step makes in data/ go again at the end, whatever happens.
temp_files=()
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  [ "${#temp_files[@]}" -eq 0 ] || rm -f "${temp_files[@]}"
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
wait_for 5 xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }

# Starts the program with its screenshots going to folder $1 and finds its window.
find_window() {
  win=$(xdotool search --name "Orlek Contactless TPS" 2>/dev/null | head -1 || true)
  [ -n "$win" ]
}
start_program() {
  shot_dir=$1
  mkdir -p "$shot_dir"
  QUORVANT_BLUETOOTH=emulator QUORVANT_SCREENSHOTS="$1" QT_QPA_PLATFORM=xcb "$bin" &
  app=$!
  win=""
  wait_for 10 find_window || { echo "the window did not come up" >&2; exit 1; }
}
# Closes the window (F11) and waits for the program to end; returns its exit status.
app_gone() { ! kill -0 "$app" 2>/dev/null; }
close_program() {
  xdotool key --window "$win" F11
  wait_for 10 app_gone || { echo "the program did not end after its window closed" >&2; exit 1; }
  local rc=0
  wait "$app" || rc=$?
  app=""
  return "$rc"
}
# A message box: a visible window with the program's name as its title.
box=""
find_box() {
  box=$(xdotool search --onlyvisible --name "^$(basename "$bin")\$" 2>/dev/null | head -1 || true)
  [ -n "$box" ]
}
no_box() { ! find_box; }

cd "$root/data"
rm -f config.cfg  # every run begins as a first start, with the missing state file's message
start_program "$out"
wait_for 10 find_box || { echo "the state-file message box did not come up" >&2; exit 1; }
xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
wait_for 5 no_box || { echo "the state-file message box did not close" >&2; exit 1; }

# Answers every message box with Return: each window but the main one and the browser gets the
# keyboard in turn (a box ignores keys sent to it while another window has the focus).
answer_boxes() {
  for w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
    [ "$w" = "$win" ] || [ "$w" = "${browser:-}" ] && continue
    xdotool windowfocus --sync "$w" key Return 2>/dev/null || true
  done
  sleep 0.5
}

# The newest file in folder $1 whose name matches $2, or nothing.
newest() {
  find "$1" -maxdepth 1 -name "$2" -printf '%T@ %p\n' 2>/dev/null | sort -rn | head -1 | cut -d' ' -f2-
}

# Bottom bar: 49 px at the bottom of the 394 x 689 client area.
tap() { xdotool mousemove --window "$win" "$1" 664 click 1; sleep "${2:-0.8}"; }
# Every screenshot is counted, so the end can check that each one was saved.
shots=0
pngs() { find "$shot_dir" -maxdepth 1 -name '*.png' | wc -l; }
shot_saved() { [ "$(pngs)" -gt "$before" ]; }
shot() {
  before=$(pngs)
  xdotool key --window "$win" F12
  shots=$((shots + 1))
  wait_for 5 shot_saved || { echo "screenshot $shots was not saved" >&2; exit 1; }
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

# ---- the look: the preset drop-down, the reading toast on screen, the search countdown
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



# ---- settings editing: the dashboard shows the converter's settings after the first read (04);
# a tap on "+" steps the checked setting (the angle offset) and sends the block once.
plus_x=354 plus_y=356
xdotool mousemove --window "$win" $plus_x $plus_y click 1; sleep 0.8
shot                   # 09: the angle offset's caption one tenth of a degree higher
for _ in 1 2 3 4 5; do xdotool mousemove --window "$win" 198 449 click 1; sleep 0.2; done
sleep 0.5
shot                   # 10: the OUT1 tile's service taps show every output's setting
xdotool mousemove --window "$win" 66 523 click 1; sleep 1
shot                   # 11: the throttle tile opens the TPS setup view
xdotool mousemove --window "$win" 197 592 click 1; sleep 0.5


# ---- data log: streaming from the dashboard, the live values, the log charts after the stop
startstop() { xdotool mousemove --window "$win" 36 32 click 1; sleep "${1:-0.8}"; }
startstop 1.5          # start streaming: the start button in the dashboard's top bar
shot                   # 09: live angle and volts
sleep 1.5
shot                   # 10: the angle and volts have moved
startstop 1.0          # stop: the run is smoothed and plotted
tap $log 1.2
shot                   # 11: the log charts of the run


# ---- log files: the run saved through the log page's save button and the browser, then opened
# again through its open button and the browser: the same plot as in the shot before
# A click on the path bar (which does nothing) gives the browser the keyboard first.
browser_shot() {
  before=$(pngs)
  xdotool mousemove --window "$1" 200 48 click 1 key --window "$1" F12
  shots=$((shots + 1))
  wait_for 5 shot_saved || { echo "screenshot $shots (the browser) was not saved" >&2; exit 1; }
}
find_browser() {
  local b=""
  for _ in $(seq 1 50); do
    b=$(xdotool search --onlyvisible --name "^File$" 2>/dev/null | head -1 || true)
    [ -n "$b" ] && break
    sleep 0.1
  done
  [ -n "$b" ] || { echo "the file browser did not come up" >&2; exit 1; }
  sleep 0.5
  echo "$b"
}
xdotool mousemove --window "$win" 98 30 click 1; sleep 0.8   # the log page's save button
browser=$(find_browser)
browser_shot "$browser"  # 12: the browser proposing the default name for the log
xdotool mousemove --window "$browser" 315 655 click 1; sleep 0.8  # OK saves the run
saved_log=$(newest "$root/data" 'D*.log')
[ -n "$saved_log" ] || { echo "no log file was saved" >&2; exit 1; }
temp_files+=("$saved_log")
log_bytes=$(stat -c %s "$saved_log")
if [ "$log_bytes" -le 15 ] || [ $(((log_bytes - 15) % 15)) -ne 0 ]; then
  echo "the log file has $log_bytes bytes, not a header and whole records" >&2
  exit 1
fi
xdotool mousemove --window "$win" 36 30 click 1; sleep 0.8   # the log page's open button
browser=$(find_browser)
xdotool mousemove --window "$browser" 200 137 click 1; sleep 0.4  # the one log file listed
browser_shot "$browser"  # 13: the saved log listed and picked
xdotool mousemove --window "$browser" 315 655 click 1; sleep 1  # OK opens it
shot                   # 14: the log page with the reloaded run, the same plot as 11


# ---- correction table controls the user can reach
# log marker: held down on the Bluetooth page's background (below the connection log), the
# page turns red; let go, it is dark again
tap $bluetooth
xdotool mousemove --window "$win" 197 634 mousedown 1
sleep 0.3
shot                   # 09: the marker held
xdotool mouseup 1
sleep 0.3
shot                   # 10: the marker let go
# the log page's extrapolation and interpolation buttons stay pressed once clicked
tap $log
xdotool mousemove --window "$win" 60 82 click 1
sleep 0.3
xdotool mousemove --window "$win" 172 82 click 1
sleep 0.3
shot                   # 11: both pressed


# ---- hot keys: S starts and stops streaming from any page, Space holds the log marker
tap $dashboard 1.2
xdotool key --window "$win" s; sleep 1.5
shot                   # 18: streaming started by S, live values on the dashboard
xdotool key --window "$win" s; sleep 1.0
shot                   # 19: S again: stopped
tap $bluetooth
xdotool keydown --window "$win" space; sleep 0.3
shot                   # 20: Space held: the marker page is red
xdotool keyup --window "$win" space; sleep 0.3
shot                   # 21: Space let go: the marker rests in its blue

# ---- table files through the file browser (the developer key F10 shows the table page)
xdotool key --window "$win" F10; sleep 0.5
shot                   # 09: the table page
# The browser starts in the current folder (data/): the file saved there goes at the end.
xdotool mousemove --window "$win" 236 30 click 1; sleep 0.8   # save button
browser=$(find_browser)
browser_shot "$browser"  # 10: the browser proposing the default name
xdotool mousemove --window "$browser" 315 655 click 1; sleep 0.8  # OK
saved_tab=$(newest "$root/data" 'D*.tab')
[ -n "$saved_tab" ] || { echo "no table file was saved" >&2; exit 1; }
temp_files+=("$saved_tab")
[ "$(stat -c %s "$saved_tab")" -eq 17 ] || { echo "the table file is not 17 bytes" >&2; exit 1; }
xdotool mousemove --window "$win" 174 30 click 1; sleep 0.8   # open button
browser=$(find_browser)
xdotool mousemove --window "$browser" 200 137 click 1; sleep 0.4  # the first file of the list
browser_shot "$browser"  # 11: the saved file listed and picked
xdotool mousemove --window "$browser" 315 655 click 1; sleep 0.8  # OK loads it
shot                     # 12: the table page after the load


# ---- firmware transfer: More, Firmware, the image picked in the file browser, the progress in
# the busy indicator and the success box.
fw_image="$root/data/xvfb-firmware.enc"
temp_files+=("$fw_image")
: >"$fw_image"
for b in $(seq 0 11); do  # 12 blocks of 64 bytes: about half a second each
  { printf '00 40'; for i in $(seq 1 64); do printf ' %02X' $(((b * 64 + i) % 256)); done; echo; } >>"$fw_image"
done
tap $more
xdotool mousemove --window "$win" 197 140 click 1; sleep 1  # the firmware button
browser=$(find_browser)
# The browser starts in the program's folder and lists the one image first: a double click on it
# opens it.
xdotool mousemove --window "$browser" 215 137 click --repeat 2 --delay 80 1
sleep 2.5
shot                 # 09: the progress in the busy indicator
sleep 6
# 10: the success box (F12 saves the screen while a box is up; the box has the keyboard)
before=$(find "$out" -name '*.png' | wc -l)
for w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
  [ "$w" = "$win" ] || [ "$w" = "$browser" ] && continue
  xdotool key --window "$w" F12 2>/dev/null || true; sleep 0.4
  [ "$(find "$out" -name '*.png' | wc -l)" -gt "$before" ] && { shots=$((shots + 1)); break; }
done
answer_boxes
shot                 # 11: the More page, usable again


# ---- language toggle and the state file: English, kept across a restart
language=353
tap $language 1.2      # the language button: English texts
shot                   # 09: the dashboard in English
tap $bluetooth
shot                   # 10: the Bluetooth page in English
close_program || { echo "the program failed when its window closed" >&2; exit 1; }
# One tap on "+" above, and nothing else the steps did, sends the settings block.
blocks=$(grep -c '^fiub 34$' "$out/emulator-commands.txt" || true)
[ "$blocks" -eq 1 ] || { echo "the converter got $blocks settings blocks, not 1" >&2; exit 1; }
[ -s config.cfg ] || { echo "no state file after closing" >&2; exit 1; }
# The last byte is the multimeter channel: channel 5 (O2) brings the O2 tile, the way into the O2
# sensor setup view.
printf '\x05' | dd of=config.cfg bs=1 seek=$(($(stat -c %s config.cfg) - 1)) conv=notrunc 2>/dev/null
# The second start numbers its screenshots from 1 again: it gets a folder of its own.
start_program "$out/restart"
sleep 1.5
windows=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l)
[ "$windows" -eq 1 ] || { echo "a message box came up at the second start" >&2; exit 1; }
shot                   # 11: the second start, in English at once
xdotool mousemove --window "$win" 328 531 click 1
sleep 1.2
shot                   # 12: the O2 sensor setup view with its reference grid
mv "$out/restart/01-"*.png "$out/r1-restart-english.png"
mv "$out/restart/02-"*.png "$out/r2-o2-setup.png"
rmdir "$out/restart"

status=0
close_program || status=$?
count=$(find "$out" -maxdepth 1 \( -name '[0-9]*.png' -o -name 'r[0-9]-*.png' \) | wc -l)
echo "screenshots: $count of $shots in $out"
[ "$status" -eq 0 ] && [ "$count" -eq "$shots" ]
