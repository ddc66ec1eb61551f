#!/usr/bin/env bash
# The scenarios of xvfb_run.sh, one function scenario_NAME each (how to add one: the head of
# that script), written with the steps of xvfb_steps.sh. Sourced by xvfb_run.sh, which sets the
# state they read.
# shellcheck disable=SC2154,SC2034  # the state is the sourcing script's, which the steps read

scenario_startup() {
  # The first start, the search, the first read and every page; the preset drop-down and the
  # dashboard's read button.
  first_start emulator
  shot dashboard-at-start
  show_page bluetooth
  shot bluetooth-page
  tap_bar bluetooth # the search, the connection and the first read
  wait_event connected
  wait_event 'read ok'
  shot first-read-toast # its "OK" stays half a second before it fades
  wait_event 'anim-end ToastAnimation'
  shot after-first-read
  show_page bluetooth
  shot connection-log
  show_page log
  shot log-page
  show_page more
  shot more-page
  show_page dashboard
  shot dashboard-again
  tap 197 356 # the preset drop-down
  shot preset-drop-down
  key Escape
  tap 102 32 # the dashboard's read button
  wait_event 'read ok'
  wait_event 'anim-end ToastAnimation'
  shot after-read-button
  close_program
}

scenario_search() {
  # Nobody to connect to: the search keeps counting down over its log.
  first_start tcp:127.0.0.1:9
  show_page bluetooth
  tap_bar bluetooth
  wait_event 'countdown 57'
  shot countdown-over-log
  close_program
}

scenario_settings() {
  # Settings editing: "+" steps the checked setting and sends the block once; the OUT1 tile's
  # service taps; the TPS setup view.
  start_connected
  tap 354 356 # "+": the angle offset one tenth of a degree higher
  shot angle-offset-up
  pace_press
  act "five quick taps on the OUT1 tile" mousemove --window "$win" 198 449 click --repeat 5 \
    --delay 200 1
  last_press_us=$(now_us)
  shot every-output-setting
  # The AT band: grey captions on the dark group, not the buttons' row moved down in its place.
  expect_pixels "the AT buttons' captions" 8 330 380 50 grey 400
  expect_pixels "the AT band's background" 8 330 380 50 dark 12000
  tap 66 523 # the throttle tile
  wait_event 'anim-end TPS_Setup_ani'
  shot tps-setup-view
  tap 197 592 # its OK
  live_blocks=1
  close_program
}

scenario_datalog() {
  # Streaming from the dashboard's start button, the live values, the log charts after the stop;
  # the run saved through the browser and opened again.
  start_connected
  tap 36 32 # start
  wait_event 'stream started'
  wait_event -n 5 live
  shot live-values
  wait_event -n 30 live # past the 20 samples the plot leaves out at a run's end
  shot values-moved
  tap 36 32 # stop: the run is smoothed and plotted
  wait_event 'stream stopped'
  show_page log
  shot log-charts
  tap 98 30 # the log page's save button
  wait_browser
  browser_shot log-default-name
  tap 315 655 "$browser" # OK saves the run
  wait_event 'file saved log'
  local saved_log log_bytes
  saved_log=$(newest "$folder" 'D*.log')
  [ -n "$saved_log" ] || fail "no log file was saved"
  log_bytes=$(stat -c %s "$saved_log")
  if [ "$log_bytes" -le 15 ] || [ $(((log_bytes - 15) % 15)) -ne 0 ]; then
    fail "the log file has $log_bytes bytes, not a header and whole records"
  fi
  tap 36 30 # the log page's open button
  wait_browser
  tap 200 137 "$browser" # the one log file listed
  browser_shot log-picked
  tap 315 655 "$browser" # OK opens it
  wait_event 'file opened log'
  shot log-reloaded # the same plot as log-charts
  close_program
}

scenario_marker_hotkeys() {
  # The log marker held on the Bluetooth page, the log page's extrapolation and interpolation
  # buttons; the hot keys S (streaming) and Space (marker).
  start_connected
  show_page bluetooth
  press 197 634 # the page's background, below the connection log
  shot marker-held
  release
  shot marker-let-go
  show_page log
  tap 60 82
  tap 172 82
  shot extrapolation-interpolation-pressed
  show_page dashboard
  key s
  wait_event 'stream started'
  wait_event -n 5 live
  shot streaming-by-s
  key s
  wait_event 'stream stopped'
  shot stopped-by-s
  show_page bluetooth
  key_down space
  shot space-held-marker-red
  key_up space
  shot space-let-go-marker-blue
  close_program
}

scenario_tables() {
  # The table page (F10) and a table file saved and loaded through the browser.
  start_connected
  key F10
  wait_event 'page 1'
  shot table-page
  tap 236 30 # save
  wait_browser
  browser_shot table-default-name
  tap 315 655 "$browser"
  wait_event 'file saved tab'
  local saved_tab
  saved_tab=$(newest "$folder" 'D*.tab')
  [ -n "$saved_tab" ] || fail "no table file was saved"
  [ "$(stat -c %s "$saved_tab")" -eq 17 ] || fail "the table file is not 17 bytes"
  tap 174 30 # open
  wait_browser
  tap 200 137 "$browser" # the first file of the list
  browser_shot table-picked
  tap 315 655 "$browser" # OK loads it
  wait_event 'file opened tab'
  shot table-loaded
  close_program
}

scenario_firmware() {
  # Firmware: the image picked in the browser, the progress in the busy indicator, the success
  # box, the More page usable again.
  start_connected
  local b i
  for b in $(seq 0 11); do # 12 blocks of 64 bytes: about half a second each
    printf '00 40'
    for i in $(seq 1 64); do printf ' %02X' $(((b * 64 + i) % 256)); done
    echo
  done >"$folder/firmware.enc"
  show_page more
  tap 197 140 # the firmware button
  wait_browser
  double_tap 215 137 "$browser" # the image, first of the list
  wait_event 'firmware [1-9][0-9]?%'
  shot firmware-progress
  wait_box
  shot firmware-success-box "$box"
  answer_box
  shot more-page-usable-again
  close_program
}

scenario_language() {
  # English, kept across a restart in the same folder without the state file's box; the O2
  # sensor setup view through the O2 tile of the multimeter channel kept in the state file.
  start_connected
  tap_bar language
  wait_event 'anim-end LangAnimation'
  wait_event 'anim-end ToastAnimation'
  shot dashboard-english
  expect_pixels "the language button's white text" 315 644 76 42 white 80
  show_page bluetooth
  shot bluetooth-page-english
  close_program
  [ -s config.cfg ] || fail "no state file after closing"
  # The last byte is the multimeter channel: channel 5 (O2) brings the O2 tile.
  printf '\x05' | dd of=config.cfg bs=1 seek=$(($(stat -c %s config.cfg) - 1)) conv=notrunc \
    2>/dev/null
  start_program emulator
  wait_event started
  if grep -q '^event box shown' "$events"; then fail "a message box came up at the second start"; fi
  wait_event 'anim-end O2_ani' # the channel's button, then its tile shows
  shot restart-english
  tap 328 531 # the O2 tile
  wait_event 'anim-end OS_Setup_ani'
  shot o2-setup-view
  # The grid's last row is its blue bottom axis, with the grey corner at its left.
  expect_pixels "the O2 grid's bottom axis" 26 519 330 3 bluish 150
  expect_pixels "the O2 grid's corner" 2 519 20 3 grey 20
  close_program
}

scenario_tcp() {
  # The stand-alone emulator over the TCP backend: the search finds it, identifies and reads it.
  start_emulator
  first_start "$emulator_backend"
  connect
  shot first-read-over-tcp
  show_page bluetooth
  shot connection-log-over-tcp
  close_program
  stop_emulator
}

scenario_drip() {
  # A converter that drips the settings read, a byte a second: the read gives up after three of
  # its 2 s time-outs, so a page tap as the read starts changes the page within 20 s, behind the
  # box that says the read failed; the whole reply would hold the window 35 s.
  start_emulator --drip-read 1000
  first_start "$emulator_backend"
  show_page bluetooth
  tap_bar bluetooth
  wait_event connected
  wait_event 'read started'
  local read_us held
  read_us=$(now_us)
  # The read holds the UI thread from its event on: the tap waits for it, however late it comes.
  tap_bar log
  wait_event 'page 2' 45
  held=$((($(now_us) - read_us) / 100000))
  [ "$held" -le 200 ] ||
    fail "the page changed $((held / 10)).$((held % 10)) s after the read started, not within 20 s"
  step "the page changed $((held / 10)).$((held % 10)) s after the read started"
  # The read that gave up says so in a box; the page changed behind it.
  find_open_box
  [ -n "$box" ] || fail "no message about the failed read"
  shot page-changed-read-failed "$box"
  answer_box
  wait_event 'read failed'
  close_program
  stop_emulator
}

scenario_fifo_config() {
  # A FIFO named config.cfg where the state file goes: the load error, then the program starts,
  # answers a tap and closes normally.
  mkfifo config.cfg
  start_program emulator
  wait_box
  shot state-file-load-error "$box"
  answer_box
  wait_event started
  show_page bluetooth
  shot answers-a-tap
  close_program
}

scenario_link_lost_write() {
  # The converter killed in the middle of a verified settings write and brought back: the program
  # notices the loss and identifies the converter again within 20 s, without a tap.
  start_emulator --store-interval 300 # the write stores for 5 s
  first_start "$emulator_backend"
  connect
  tap 164 32 # the dashboard's write button
  wait_event 'write started'
  local port=$emulator_port
  stop_emulator
  wait_event 'link lost' 10
  # The write's box follows the loss at once; the screen is shot with it, since the window
  # behind a box may not take the screenshot key.
  wait_box
  shot link-lost "$box"
  start_emulator --port "$port"
  wait_event connected 20
  wait_event 'read ok'
  find_open_box
  [ -n "$box" ] || fail "no message about the failed write"
  shot identified-again-behind-the-write-failed-box "$box"
  answer_box
  close_program
  stop_emulator
}

scenario_first_read_failed() {
  # A converter whose first settings read brings nothing: the box says so, and the dashboard
  # then shows what the settings block holds (the default preset the write button would send),
  # not zeros.
  start_emulator --drip-read 2500 # the first reply byte comes after the read has given up
  first_start "$emulator_backend"
  show_page bluetooth
  tap_bar bluetooth
  wait_event connected
  wait_event 'read started'
  wait_box
  shot read-failed-box "$box"
  answer_box
  wait_event 'read failed'
  wait_event 'anim-end ToastAnimation'
  shot dashboard-shows-the-block
  close_program
  stop_emulator
}

scenario_no_bluetooth() {
  # The real adapter's backend where none can be used (no daemon, no adapter, or a build
  # without it): the connection log says why, in Russian and in English, and the search goes
  # on.
  first_start bluez
  show_page bluetooth
  tap_bar bluetooth
  wait_event 'countdown 5[0-9]' 15
  shot connection-log-says-why
  close_program
}

scenario_browser() {
  # The file browser: a short folder after a long list scrolled down shows its file from the top;
  # OK opens only a name listed in the folder shown; Ctrl+A in the name box selects the name.
  local i
  write_log run01.log 100
  for i in $(seq -w 2 40); do cp run01.log "run$i.log"; done
  mkdir short
  cp run01.log short/only.log
  first_start emulator
  show_page log
  tap 36 30 # open
  wait_browser
  act "45 wheel-downs over the list" mousemove --window "$browser" 200 400 click --repeat 45 \
    --delay 20 5
  browser_shot long-list-scrolled
  tap 200 606 "$browser" # "short", the last of the list
  browser_shot short-folder-from-top
  tap 200 137 "$browser" # only.log, the first
  tap 315 655 "$browser" # OK
  wait_event 'file opened log|box shown [0-9]+'
  [ "$event" = "file opened log" ] || fail "the short folder's file was not opened by a tap and OK"
  # Opened again, the browser shows the long folder while its name box keeps only.log.
  tap 36 30
  wait_browser
  tap 315 655 "$browser"
  local ok_at=$seen
  wait_box
  event_since "$ok_at" 'window browser closed' && fail "the browser took a name not listed"
  shot name-not-in-this-folder "$box"
  answer_box
  tap 295 16 "$browser" # the name box
  act "Ctrl+A" key --window "$browser" ctrl+a
  act "type run01" type --window "$browser" run01
  browser_shot name-replaced
  tap 315 655 "$browser"
  wait_event 'file opened log|box shown [0-9]+'
  [ "$event" = "file opened log" ] || fail "Ctrl+A and a name typed did not open that file"
  close_program
}

scenario_name_box() {
  # The file browser's name box with a name longer than the box: it scrolls to the caret and keeps
  # text and selection inside the box; a click places the caret, a double click selects a word
  # and a drag selects.
  local name="throttle body sweep on the bench 2026-12-13 ab.log" # 50 characters
  first_start emulator
  show_page log
  tap 36 30 # open
  wait_browser
  tap 295 16 "$browser" # the name box
  act "Ctrl+A" key --window "$browser" ctrl+a
  act "type a 50-character name" type --window "$browser" "$name"
  browser_shot long-name-end
  act "Shift+Home" key --window "$browser" shift+Home
  browser_shot long-name-start-selected
  expect_pixels "the selection from the box's start" 201 8 40 16 bluish 300
  expect_no_pixels "no selection over the title" 0 0 195 33 bluish
  expect_no_pixels "no selection right of the box" 397 0 33 33 bluish
  expect_no_pixels "no selection below the box" 0 34 430 30 bluish
  tap 260 16 "$browser" # in the box, over the name's start
  browser_shot click-places-caret
  expect_no_pixels "the click ends the selection" 199 4 194 25 bluish
  double_tap 215 16 "$browser" # on the first word
  browser_shot double-click-selects-word
  expect_pixels "the word selected" 201 8 40 16 bluish 200
  expect_no_pixels "nothing after the word" 300 4 92 25 bluish
  pace_press
  act "drag across the name" mousemove --window "$browser" 205 16 mousedown 1 \
    mousemove --window "$browser" 250 16 mousemove --window "$browser" 320 16 mouseup 1
  browser_shot drag-selects
  expect_pixels "the dragged selection" 210 8 100 16 bluish 800
  expect_no_pixels "nothing past the drag" 330 4 62 25 bluish
  tap 115 655 "$browser" # Cancel
  wait_event 'window browser closed'
  close_program
}

scenario_log_view() {
  # A second run shown whole after a right-button drag scrolled the first run's chart; the time
  # labels inside the chart, zoomed in under a second and scrolled before the run's start.
  start_connected
  tap 36 32 # start
  wait_event 'stream started'
  wait_event -n 30 live
  tap 36 32
  wait_event 'stream stopped'
  show_page log
  shot first-run
  pace_press
  act "drag the chart with the right button" mousemove --window "$win" 300 300 mousedown 3 \
    mousemove --window "$win" 250 300 mousemove --window "$win" 150 300 mouseup 3
  shot first-run-scrolled
  key s # a second run, recorded from the log page
  wait_event 'stream started'
  wait_event -n 25 live
  key s
  wait_event 'stream stopped'
  shot second-run-whole
  # Drawn into the scrolled window, the run would end left of the chart's right edge.
  expect_pixels "the second run up to the chart's right edge" 362 104 22 360 orange 15
  # Zoomed in (a left drag) to a fifth of a second and then to milliseconds, the time axis keeps
  # its labels (light grey, in the band below the ticks).
  drag "zoom in to under a second" 1 150 150 176 440
  shot zoomed-under-a-second
  expect_pixels "time labels under a fifth of a second" 40 472 354 14 grey 40
  drag "zoom in to milliseconds" 1 200 150 220 440
  shot zoomed-to-milliseconds
  expect_pixels "time labels of milliseconds" 40 472 354 14 grey 40
  drag "undo a zoom" 1 300 400 200 200
  drag "undo the other zoom" 1 300 400 200 200
  # Dragged right (with the right button), the chart shows time before the run's start: no
  # label left of 0's own.
  drag "scroll to before the run's start" 3 100 300 300 300
  shot scrolled-before-start
  expect_pixels "the label of 0" 240 472 60 14 grey 20
  expect_no_pixels "labels before 0" 0 472 230 14 grey
  close_program
}
