#!/usr/bin/env bash
# The steps the scenarios (xvfb_scenarios.sh, xvfb_scenarios_reconnect.sh) are written with,
# listed at the top of xvfb_run.sh: starting Xvfb, the program and the emulator, acting on windows
# with xdotool, waiting on the program's events, screenshots and their checks. Sourced by xvfb_run.sh, which sets $root, $work,
# $dir, $folder and the other state these read.
# shellcheck disable=SC2154  # the state is the sourcing script's

# A time-out only ends a run that went wrong; a sanitizer build may want more.
wait_limit=${QUORVANT_XVFB_WAIT:-30}
now_us() { echo "${EPOCHREALTIME/./}"; }
started_us=$(now_us)
step() {
  local t=$((($(now_us) - started_us) / 100000))
  printf '[%s %3d.%d s] %s\n' "$scenario" $((t / 10)) $((t % 10)) "$*"
}

app="" xvfb="" emulator_pid="" work="" events="" run_dir="" box="" browser=""
# The last $3 lines of file $2, under the heading $1, when there are any.
show_end() {
  if [ -n "$2" ] && [ -s "$2" ]; then
    echo "--- $1 ($2):"
    tail -n "$3" "$2"
  fi
}
fail() {
  {
    echo "FAILED ($scenario): $*"
    show_end "the last events" "$events" 12
    show_end "the end of the program's output" "${run_dir:+$run_dir/program.log}" 25
    show_end "the end of the stand-alone emulator's output" "${emulator_pid:+$work/emulator.log}" 10
    show_end "Xvfb's output" "${work:+$work/xvfb.log}" 10
  } >&2
  exit 1
}
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  if [ -n "$emulator_pid" ]; then kill "$emulator_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}

# Runs the command again every 50 ms until it succeeds; false after $1 seconds.
wait_until() {
  local deadline=$(($(now_us) + $1 * 1000000))
  shift
  until "$@"; do
    [ "$(now_us)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# An X server of its own: Xvfb takes the first free display and says which once it is ready. It
# must not reset when its last client leaves (the program between two starts, or a stranger that
# tried the display): a client that connects meanwhile would be turned away. Dozens starting at
# once on a loaded machine take over 15 s (each compiles its keymap). One that ends or hangs
# without a display is replaced by a new one, which takes whatever display is free by then.
xvfb_limit=$((wait_limit * 2))
start_xvfb() {
  local attempt
  # shellcheck disable=SC2317  # called through wait_until
  display_ready() { [ -n "$(head -n 1 "$work/display")" ]; }
  # shellcheck disable=SC2317
  xvfb_settled() { display_ready || ! kill -0 "$xvfb" 2>/dev/null; }
  for attempt in 1 2 3; do
    : >"$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 600x800x24 -nolisten tcp 3>"$work/display" \
      >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    if wait_until "$xvfb_limit" xvfb_settled && display_ready; then
      DISPLAY=":$(head -n 1 "$work/display")"
      export DISPLAY
      step "Xvfb on $DISPLAY"
      return
    fi
    local why="it ended"
    if kill "$xvfb" 2>/dev/null; then why="none within $xvfb_limit s"; fi
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
    # Its last words, without the lines for each display it found taken.
    step "Xvfb gave no display (attempt $attempt, $why): $(grep -v \
      'already running\|Listener() failed' "$work/xvfb.log" | tail -n 3)"
  done
  fail "Xvfb did not start in $attempt attempts of up to $xvfb_limit s"
}

app_running() { kill -0 "$app" 2>/dev/null; }

# Debian's own interpreter starts in a tenth of the time of a user's; either has what the probe
# needs.
py=/usr/bin/python3
[ -x "$py" ] || py=python3

# Events since here are what the next wait_event looks at.
seen=0
mark() { seen=$(wc -l <"$events"); }

wait_event() {
  local count=1
  if [ "$1" = -n ]; then
    count=$2
    shift 2
  fi
  local pattern=$1 limit=${2:-$wait_limit} found deadline
  deadline=$(($(now_us) + limit * 1000000))
  while :; do
    # The line number and text of the count-th match after the first $seen lines.
    found=$(awk -v from="$seen" -v count="$count" -v re="^event ($pattern)\$" \
      'NR > from && $0 ~ re && ++n == count { print NR " " $0; exit }' "$events")
    [ -z "$found" ] || break
    [ -z "$app" ] || app_running || fail "the program ended while waiting for the event '$pattern'"
    [ "$(now_us)" -lt "$deadline" ] || fail "no event '$pattern' (x$count) within $limit s"
    sleep 0.05
  done
  seen=${found%% *}
  event=${found#* event }
}

# The program, its screenshots and reports going to a run folder of its own (run1, run2, ...).
runs=0
start_program() {
  local backend=${1:-emulator}
  runs=$((runs + 1))
  run_dir=$dir/run$runs
  mkdir -p "$run_dir"
  events=$run_dir/events.txt
  : >"$events"
  seen=0
  step "start the program (QUORVANT_BLUETOOTH=$backend) in $PWD"
  QUORVANT_BLUETOOTH=$backend QUORVANT_SCREENSHOTS=$run_dir QT_QPA_PLATFORM=xcb \
    "$bin" >"$run_dir/program.log" 2>&1 &
  app=$!
  wait_event 'window main [0-9]+'
  win=${event##* }
  # Start-up's own events ("started", the state file's box) may come before the window's.
  seen=0
}

first_start() {
  start_program "$@"
  answer_box  # the missing state file's message
  wait_event started
}

# Bottom bar: 49 px at the bottom of the 394 x 689 client area.
bar_x() {
  case $1 in
    bluetooth) echo 39 ;;
    log) echo 117 ;;
    dashboard) echo 195 ;;
    more) echo 273 ;;
    language) echo 353 ;;
    *) fail "no bottom-bar button '$1'" ;;
  esac
}
page_of() {
  case $1 in
    bluetooth) echo 0 ;;
    log) echo 2 ;;
    dashboard) echo 3 ;;
    more) echo 4 ;;
    *) fail "no page '$1'" ;;
  esac
}

# A press within Qt's double-click time (400 ms) of the last one, near it on the screen, would
# make a double click: the next press waits until that time has passed.
last_press_us=0
pace_press() {
  local left=$((last_press_us + 450000 - $(now_us)))
  if [ "$left" -gt 0 ]; then sleep "$(printf '0.%06d' "$left")"; fi
  last_press_us=$(now_us)
}
# An input to the program: what the next wait_event looks at begins after it.
act() {
  mark
  step "$1"
  shift
  xdotool "$@"
}
tap() {
  pace_press
  act "tap $1,$2" mousemove --window "${3:-$win}" "$1" "$2" click 1
}
double_tap() {
  pace_press
  act "double tap $1,$2" mousemove --window "${3:-$win}" "$1" "$2" click --repeat 2 --delay 80 1
  last_press_us=$(now_us)
}
press() {
  pace_press
  act "press $1,$2" mousemove --window "$win" "$1" "$2" mousedown 1
}
release() { act "release" mouseup 1; }
drag() {
  pace_press
  act "$1" mousemove --window "$win" "$3" "$4" mousedown "$2" \
    mousemove --window "$win" $((($3 + $5) / 2)) $((($4 + $6) / 2)) \
    mousemove --window "$win" "$5" "$6" mouseup "$2"
}
tap_bar() {
  local x
  x=$(bar_x "$1")
  pace_press
  act "tap the $1 button" mousemove --window "$win" "$x" 664 click 1
}
show_page() {
  tap_bar "$1"
  wait_event "page $(page_of "$1")"
  # The dashboard's tiles play their attention animation as it opens.
  if [ "$1" = dashboard ]; then wait_event -n 3 'anim-end (CorrSetup_ani|Ox_ani|Throttle_ani)'; fi
}
key() { act "key $1" key --window "$win" "$1"; }
key_down() { act "key $1 down" keydown --window "$win" "$1"; }
key_up() { act "key $1 up" keyup --window "$win" "$1"; }

# The program saves NN-pageP.png (NN-browser.png); here it becomes NN-pageP-WHAT.png, NN counting
# the scenario's screenshots.
shots=0 shot_file=""
# A screenshot is no input: the next wait_event still looks from where it did before, so an event
# that came while the picture was taken is not missed.
shot() {
  local window=${2:-$win} file name from=$seen
  mark
  xdotool key --window "$window" F12
  wait_event 'screenshot [0-9]+-[a-z0-9]+\.png'
  seen=$from
  file=${event#screenshot }
  shots=$((shots + 1))
  name=$(printf '%02d-%s-%s.png' "$shots" "$(basename "${file#*-}" .png)" "$1")
  shot_file=$dir/$name
  mv "$run_dir/$file" "$shot_file"
  step "screenshot $name"
}
expect_pixels() {
  local count
  count=$("$py" "$root/tests/mainwindow/png_probe.py" "$shot_file" "$2" "$3" "$4" "$5" "$6") ||
    fail "cannot read $shot_file"
  [ "$count" -ge "$7" ] ||
    fail "$1: $count $6 pixels in $2,$3 ${4}x$5 of $(basename "$shot_file"), not $7 or more"
  step "$1: $count $6 pixels"
}
expect_no_pixels() {
  local count
  count=$("$py" "$root/tests/mainwindow/png_probe.py" "$shot_file" "$2" "$3" "$4" "$5" "$6") ||
    fail "cannot read $shot_file"
  [ "$count" -eq 0 ] ||
    fail "$1: $count $6 pixels in $2,$3 ${4}x$5 of $(basename "$shot_file"), not none"
  step "$1: no $6 pixels"
}
# expect_region WHAT X Y W H same|differs FILE: the region X,Y WxH of the last screenshot has the
# same pixels as in the earlier screenshot FILE, or not.
expect_region() {
  local count
  count=$("$py" "$root/tests/mainwindow/png_probe.py" "$shot_file" "$2" "$3" "$4" "$5" \
    --differs "$7") || fail "cannot compare $shot_file with $7"
  if [ "$6" = same ]; then
    [ "$count" -eq 0 ] || fail "$1: $count pixels of $2,$3 ${4}x$5 differ from $(basename "$7")"
  else
    [ "$count" -gt 0 ] || fail "$1: $2,$3 ${4}x$5 is the same as in $(basename "$7")"
  fi
  step "$1: $count pixels differ from $(basename "$7")"
}
# Whether an event matching PATTERN came after line $1 of the events.
event_since() {
  awk -v from="$1" -v re="^event ($2)\$" 'NR > from && $0 ~ re { found = 1 } END { exit !found }' \
    "$events"
}

write_log() {
  local i first
  {
    printf '\x10\xf0OrLeK\0\0\0\x01\0\0\0\0' # the throttle's bounds, the magic, the version
    for ((i = 0; i < $2; i++)); do
      printf -v first '\\x%02x' $((i % 90))
      printf '%b\0\0\0\0\0\0\0\0\0\0\0\0\0\0' "$first"
    done
  } >"$1"
}
# A click on the path bar (which does nothing) gives the browser the keyboard first.
browser_shot() {
  tap 200 48 "$browser"
  shot "$1" "$browser"
}
wait_browser() {
  wait_event 'window browser [0-9]+'
  browser=${event##* }
}
# The message box still up ($box), found in the events; empty when none is.
find_open_box() {
  box=$(awk '/^event box shown/ { id = $4 } /^event box closed/ { id = "" } END { print id }' \
    "$events")
}
wait_box() {
  wait_event 'box shown [0-9]+'
  box=${event##* }
}
# A box ignores keys sent to it while another window has the focus.
answer_box() {
  [ -n "$box" ] || wait_box
  act "answer the box with Return" windowfocus --sync "$box" key Return
  wait_event 'box closed'
  box=""
}

# The newest file in folder $1 whose name matches $2, or nothing.
newest() {
  find "$1" -maxdepth 1 -name "$2" -printf '%T@ %p\n' 2>/dev/null | sort -rn | head -1 |
    cut -d' ' -f2-
}

live_blocks=0
close_program() {
  act "close the window (F11)" key --window "$win" F11
  # shellcheck disable=SC2317  # called through wait_until
  app_gone() { ! app_running; }
  wait_until "$wait_limit" app_gone ||
    fail "the program did not end after its window closed"
  local rc=0
  wait "$app" || rc=$?
  app=""
  [ "$rc" -eq 0 ] || fail "the program ended with status $rc"
  local commands=$run_dir/emulator-commands.txt
  if [ -e "$commands" ]; then
    local blocks
    blocks=$(grep -c '^fiub 34$' "$commands" || true)
    [ "$blocks" -eq "$live_blocks" ] ||
      fail "the converter got $blocks settings blocks, not $live_blocks"
  fi
}

# shellcheck disable=SC2120  # the options are the scenarios'
start_emulator() {
  local port=0
  if [ "${1:-}" = --port ]; then
    port=$2
    shift 2
  fi
  local emulator_bin
  emulator_bin="$(dirname "$bin")/quorvant-emulator"
  [ -x "$emulator_bin" ] || fail "no stand-alone emulator at $emulator_bin"
  "$emulator_bin" "$port" "$@" >"$work/emulator.log" 2>&1 &
  emulator_pid=$!
  # shellcheck disable=SC2317  # called through wait_until
  emulator_listens() { grep -q 'converter on 127.0.0.1:' "$work/emulator.log"; }
  wait_until "$wait_limit" emulator_listens ||
    fail "the emulator did not start: $(cat "$work/emulator.log")"
  emulator_port=$(sed -n 's/.*converter on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/emulator.log")
  # shellcheck disable=SC2034  # for the scenarios
  emulator_backend=tcp:127.0.0.1:$emulator_port
  step "the emulator listens on port $emulator_port"
}
stop_emulator() {
  step "stop the emulator"
  kill "$emulator_pid" 2>/dev/null || true
  wait "$emulator_pid" 2>/dev/null || true
  emulator_pid=""
}

# The search from the Bluetooth page, the connection, the first read and its toast's fade.
connect() {
  show_page bluetooth
  tap_bar bluetooth
  wait_event connected
  wait_event 'read ok'
  wait_event 'anim-end ToastAnimation'
}
start_connected() {
  first_start emulator
  connect
}
