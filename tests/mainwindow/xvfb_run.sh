#!/usr/bin/env bash
# Scripted runs of the real program under Xvfb, driven by xdotool, in scenarios. Each scenario
# starts an X server of its own and the program in an empty folder of its own (with the emulated
# converter), steps through one feature, waits on the events the program reports instead of
# sleeping, checks what it should, and saves a screenshot of each step as NN-<page>-<what>.png.
# A scenario fails when a window or an event does not come in time, a check fails, or the program
# crashes or does not end cleanly after its window is closed; without Xvfb or xdotool it is
# skipped (exit 77).
# Every run keeps its files in a folder of its own, <screenshot folder>/runs/<time>.XXXXXX, so
# that runs at the same time (two shells, ctest -j) never touch each other's files:
# <screenshot folder>/NAME leads to the folder of scenario NAME's latest run, last-run to the
# latest run; a run removes the runs untouched for an hour that no link leads to.
#
#   tests/mainwindow/xvfb_run.sh [program] [screenshot folder]         every scenario, in parallel
#   tests/mainwindow/xvfb_run.sh -s NAME [program] [screenshot folder] one scenario
#   tests/mainwindow/xvfb_run.sh --list                                the scenarios
# The program defaults to build/quorvant, the folder to screenshots/ beside the program. ctest
# runs each scenario as the test xvfb.NAME: cd build && ctest -R xvfb -j8.
#
# How to add a scenario
#   Write a function scenario_NAME in xvfb_scenarios.sh, or in xvfb_scenarios_reconnect.sh when
#   the link fails or comes back (NAME: lower case letters, digits, _; not runs), whose first line
#   is a comment saying what it shows. CMake registers the test xvfb.NAME for it (an edit of those
#   files makes the next build configure again). Keep it under ~30 s: it runs
#   alone, from a first start. The program runs in $folder, an empty folder of the scenario's own
#   where its file browser starts; the screenshots and each program run's folder (run1, run2,
#   ...: events.txt, program.log, emulator-commands.txt) go to $dir. The helpers (in xvfb_steps.sh):
#     start_connected        first start with the in-process emulated converter, the state-file
#                            box answered, the search started from the Bluetooth page, the first
#                            read done and its toast gone: the dashboard at rest
#     first_start [BACKEND]  start_program, then the missing state file's box answered
#     start_program [BACKEND]  the program with QUORVANT_BLUETOOTH=BACKEND (default emulator, the
#                            in-process one); returns once its window ($win) is on the screen,
#                            and the next wait_event looks at the run's events from its start
#     start_emulator [--port PORT] [OPTIONS]  the stand-alone quorvant-emulator beside the program
#                            (OPTIONS as its --help says), on a free port or PORT; sets
#                            $emulator_backend (tcp:127.0.0.1:PORT) and $emulator_port;
#                            stop_emulator ends it
#     tap X Y [WINDOW]       a click at X,Y of the window's client area (default the main window);
#                            double_tap X Y [WINDOW] a double click
#     press X Y / release    the left button held down at X,Y / let go
#     drag WHAT BUTTON X0 Y0 X1 Y1  a drag with BUTTON (1 left, 3 right) from X0,Y0 to X1,Y1
#     tap_bar BUTTON         a bottom-bar button: bluetooth, log, dashboard, more, language
#     show_page PAGE         tap_bar, then waits until the page shows (and, for the dashboard,
#                            until its tiles' opening play has ended)
#     key KEY / key_down KEY / key_up KEY   a key for the main window (xdotool's names: s, space,
#                            Escape, F10 shows the table page)
#     wait_event [-n COUNT] PATTERN [SECONDS]   the next event (the COUNT-th) that matches the
#                            extended regular expression PATTERN whole, after the last action or
#                            the last event waited for (a shot counts as neither); its text goes
#                            to $event
#     wait_box / answer_box  a message box comes up ($box) / it is answered with Return;
#                            find_open_box sets $box to the box still up, if any
#     shot WHAT [WINDOW]     F12: a screenshot of the main window (of the whole screen while a box
#                            is up: pass $box), saved as NN-pageP-WHAT.png ($shot_file); the
#                            next wait_event looks from where it did before the shot
#     expect_pixels WHAT X Y W H KIND MIN   at least MIN pixels of KIND (white, bluish, grey,
#                            dark, orange) in the region X,Y WxH of the last screenshot
#                            (tests/mainwindow/png_probe.py counts them); expect_no_pixels
#                            WHAT X Y W H KIND: none of them there
#     expect_region WHAT X Y W H same|differs FILE  the region X,Y WxH of the last screenshot
#                            has the same pixels as in the earlier screenshot FILE ($shot_file
#                            then), or other ones
#     write_log FILE RECORDS a log file of RECORDS samples, a ramp in its first channel
#     browser_shot WHAT      the same for the file browser ($browser, set by wait_browser)
#     close_program          F11, then the program must end with status 0 and its in-process
#                            emulator must have got $live_blocks settings blocks (default 0)
#     fail MESSAGE           ends the scenario with the message, the last events and the end of
#                            the program's output
#   Events (lines "event ..." in events.txt of the run's folder): started (start-up done, after
#   the state-file box), page N (0 Bluetooth, 1 table, 2 log, 3 dashboard, 4 more), connected,
#   link lost, countdown N, read started|ok|failed|skipped (skipped: the connect's read, as a
#   stream runs), write started|ok|failed, stream started|stopped, live (each live sample), file
#   saved|opened EXT, firmware N%, anim-end NAME (an animation of the form has ended and its
#   handler has run), screenshot FILE, window main|browser ID (on the screen), window
#   main|browser closed, box shown ID, box closed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
self="$root/tests/mainwindow/$(basename "$0")"

# Scenario names, in the order they are written.
list_scenarios() {
  sed -n 's/^scenario_\([a-z0-9_]*\)() {$/\1/p' "${scenarios[@]}"
}

# ---- the steps (in a file of their own) -----------------------------------------------------

# shellcheck source=tests/mainwindow/xvfb_steps.sh
source "$root/tests/mainwindow/xvfb_steps.sh"

# ---- the scenarios (in files of their own) -----------------------------------------------

scenarios=("$root/tests/mainwindow/xvfb_scenarios.sh"
  "$root/tests/mainwindow/xvfb_scenarios_reconnect.sh")
# shellcheck source=tests/mainwindow/xvfb_scenarios.sh
source "${scenarios[0]}"
# shellcheck source=tests/mainwindow/xvfb_scenarios_reconnect.sh
source "${scenarios[1]}"

# ---- running them ------------------------------------------------------------------------------

usage() {
  sed -n '/^#   tests/p' "$self" | sed 's/^# *//' >&2
  exit 2
}
only=""
case ${1:-} in
  --list)
    list_scenarios
    exit 0
    ;;
  -s)
    [ $# -ge 2 ] || usage
    only=$2
    shift 2
    ;;
  -*) usage ;;
esac
bin=$(realpath -m "${1:-$root/build/quorvant}")
out=$(realpath -m "${2:-$(dirname "$bin")/screenshots}")
scenario=${only:-all}

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || {
    echo "skipped: $tool is missing (scripts/install-deps.sh installs it)"
    exit 77
  }
done
[ -x "$bin" ] || fail "no program at $bin"
mkdir -p "$out/runs"

# Points the link $out/$1 at $2 (relative to $out), replacing it in one step; a folder left there
# by an older layout of this script goes.
point_link() {
  local link=$out/$1 tmp="$out/.$1.$$"
  if [ -d "$link" ] && [ ! -L "$link" ]; then rm -rf "$link"; fi
  ln -sfn "$2" "$tmp"
  mv -T "$tmp" "$link"
}
# Runs older than an hour have ended (a scenario's test gives up after five minutes); those no
# link leads to go.
prune_runs() {
  local kept="" link old
  for link in "$out"/*; do
    if [ -L "$link" ]; then kept+=" $(readlink "$link" | cut -d/ -f2) "; fi
  done
  while IFS= read -r old; do
    case $kept in *" $(basename "$old") "*) continue ;; esac
    rm -rf "$old"
  done < <(find "$out/runs" -mindepth 1 -maxdepth 1 -type d -mmin +60)
}

# The run's own folder; the scenarios of a run of all of them share their parent's.
if [ -n "${QUORVANT_XVFB_RUN:-}" ]; then
  run=$QUORVANT_XVFB_RUN
else
  prune_runs
  run=$(mktemp -d "$out/runs/$(date -u +%Y%m%d-%H%M%S).XXXXXX")
  point_link last-run "runs/$(basename "$run")"
fi

if [ -z "$only" ]; then
  # Every scenario at once, each in a process of its own; their output goes to <run>/NAME.log.
  names=$(list_scenarios)
  declare -A pids
  for name in $names; do
    QUORVANT_XVFB_RUN=$run "$self" -s "$name" "$bin" "$out" >"$run/$name.log" 2>&1 &
    pids[$name]=$!
  done
  failed=0
  for name in $names; do
    if wait "${pids[$name]}"; then
      tail -n 1 "$run/$name.log"
    else
      failed=$((failed + 1))
      echo "=== $name failed; the end of $run/$name.log:"
      tail -n 30 "$run/$name.log"
    fi
  done
  [ "$failed" -eq 0 ] || fail "$failed scenarios failed"
  exit 0
fi

if ! declare -F "scenario_$only" >/dev/null || [ "$only" = runs ]; then
  fail "no scenario '$only' (--list lists them)"
fi
dir=$run/$only
mkdir "$dir"
point_link "$only" "runs/$(basename "$run")/$only"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvant-xvfb.XXXXXX")
trap cleanup EXIT
trap 'exit 143' TERM INT
start_xvfb
# The program's own folder, which the file browser lists: the scenario's files and nothing else.
folder=$work/folder
mkdir "$folder"
cd "$folder"
"scenario_$only"
[ -z "$app" ] || fail "the scenario left the program running"
step "passed: $shots screenshots in $dir"
