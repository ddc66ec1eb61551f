#!/usr/bin/env bash
# The scenarios of xvfb_run.sh where the settings meet a link that fails or comes back: a failed
# first read, a start during the connect, a loss nobody noticed, changes kept through a reconnect
# and the range check after it. One function scenario_NAME each, as in xvfb_scenarios.sh (how to
# add one: the head of xvfb_run.sh). Sourced by xvfb_run.sh, which sets the state they read.
# shellcheck disable=SC2154,SC2034  # the state is the sourcing script's, which the steps read

scenario_mine_after_failed_read() {
  # A first read that brings nothing: the dashboard shows the block it holds, and a preset chosen
  # and then "Mine" brings that block back, not zeros.
  start_emulator --id 3 --drip-read 2500 # the first reply byte comes after the read has given up
  first_start "$emulator_backend"
  show_page bluetooth
  tap_bar bluetooth
  wait_event connected
  wait_box
  answer_box
  wait_event 'read failed'
  wait_event 'anim-end ToastAnimation'
  shot block-after-failed-read
  local after_read=$shot_file
  tap 197 356 # the preset drop-down: "Mine", then the two standard presets
  shot preset-drop-down
  tap 197 454 # "OLD Standard"
  shot old-standard
  expect_region "the chart shows the preset" 0 66 394 226 differs "$after_read"
  tap 197 356
  tap 197 390 # "Mine"
  shot mine-again
  expect_region "the chart shows the block after the failed read again" 0 66 394 226 same \
    "$after_read"
  close_program
  stop_emulator
}

# The last settings block the emulator whose --commands record is $1 got live, as hex; nothing
# when it got none.
last_live_block() { sed -n 's/^fiub 34 //p' "$1" 2>/dev/null | tail -1; }

scenario_start_while_connecting() {
  # Streaming started the moment the converter is connected, before the connect's settings read
  # has run: the stream records and shows live values, the read runs before it or not at all,
  # no box comes up, no link is lost, and the converter gets no settings block in place of the
  # read (the program holds none of it yet).
  local commands=$dir/converter.txt
  start_emulator --commands "$commands"
  first_start "$emulator_backend"
  show_page bluetooth
  tap_bar bluetooth
  wait_event connected # the dashboard shows; the read waits for its button's animation
  local connected=$seen
  tap 36 32 # start, at once
  wait_event 'stream started'
  local started=$seen
  wait_event -n 10 live
  shot streaming-right-after-connect
  event_since "$started" 'read started' && fail "the settings read ran while streaming"
  event_since "$connected" 'box shown [0-9]+' && fail "a box came up"
  event_since "$connected" 'link lost' && fail "a link was lost"
  tap 36 32 # stop
  wait_event 'stream stopped'
  shot stopped
  close_program
  stop_emulator
  [ -z "$(last_live_block "$commands")" ] || fail "the converter got a settings block"
}

scenario_start_after_unnoticed_loss() {
  # A converter that died as streaming was stopped and came back on its port: nobody noticed, so
  # the next start finds the link lost and says so. The search finds the converter again behind
  # the box (left up, then answered at once) and nothing starts the stream behind the user's
  # back: the button shows start, no stream starts, and the converter reads without a box.
  start_emulator
  first_start "$emulator_backend"
  connect
  local port=$emulator_port round stopped="" tapped
  for round in box-left-up box-answered-at-once; do
    tap 36 32 # start
    wait_event 'stream started'
    wait_event -n 10 live
    tap 36 32 # stop, as the converter dies
    wait_event 'stream stopped'
    if [ -z "$stopped" ]; then
      shot stopped
      stopped=$shot_file
    fi
    stop_emulator
    start_emulator --port "$port" # back on its port, unnoticed
    tap 36 32                     # start
    tapped=$seen
    wait_box
    shot "start-failed-$round" "$box"
    if [ "$round" = box-left-up ]; then
      wait_event connected
      wait_event 'read ok'
      # The read's toast fades behind the box; nothing comes after the box is answered.
      wait_event 'anim-end ToastAnimation'
      shot reconnected-behind-the-box "$box"
      answer_box
    else
      answer_box
      # On a loaded machine the search can find the converter before the box is gone.
      seen=$tapped
      wait_event connected
      wait_event 'read ok'
      wait_event 'anim-end ToastAnimation'
    fi
    shot "after-$round"
    expect_region "the button shows start" 8 8 56 48 same "$stopped"
    event_since "$tapped" live && fail "the failed start was resumed"
    tap 102 32 # the dashboard's read: a converter that streams would refuse it
    wait_event 'read (ok|failed)'
    [ "$event" = 'read ok' ] || fail "the read after the reconnect failed: the converter streams"
    wait_event 'anim-end ToastAnimation'
  done
  close_program
  stop_emulator
}

# The dashboard's captions and chart: what a change and a read show.
settings_area() { echo 0 66 394 420; }

# The converter (started again with the emulator OPTIONS given) restarts while the program is
# idle, and the write of the values shown (WRITE_X: the write button, on the page shown) fails:
# the box is answered after the search has found the converter again and read it; $answered is
# the read's event.
write_to_restarted_converter() {
  local port=$emulator_port write_x=$1
  shift
  stop_emulator
  start_emulator --port "$port" "$@"
  tap "$write_x" 32 # write
  wait_event 'write started'
  wait_box
  shot write-failed-box "$box"
  wait_event connected
  wait_event 'read ok'
  answered=$seen
  answer_box
  # The write's end toast comes after its box.
  wait_event 'anim-end ToastAnimation'
}

# Writes the values shown to a converter that restarted while the program was idle (WRITE_X as
# above): the box says the write failed and the values shown are kept; the search reads the
# converter again behind it; the dashboard still shows $changed, the advised write stores it, and
# a read shows it again.
write_after_restart() {
  local answered
  write_to_restarted_converter "$1"
  shot change-kept
  # shellcheck disable=SC2046  # the area is four numbers
  expect_region "the dashboard still shows the change" $(settings_area) same "$changed"
  write_settings # the write the box advised
  tap 102 32 # read back
  wait_event 'read ok'
  wait_event 'anim-end ToastAnimation'
  shot read-after-the-advised-write
  # shellcheck disable=SC2046
  expect_region "the converter holds the change" $(settings_area) same "$changed"
}

# A table file whose values above 255 come back as their low bytes: OUT2's angles fall out of
# order, a block the steps cannot make. Opened as the one table file of the folder.
open_out_of_range_table_file() {
  printf '\x1e\xa3\x00\xe1\xe0\x00\x2e\x90\x20\x84\xaa\x14\xe0\x00\x52\xff\x00' >"$folder/car.tab"
  open_table_file
}

# Opens the one table file of the program's folder on the table page (F10 shows it).
open_table_file() {
  key F10
  wait_event 'page 1'
  tap 174 30 # open
  wait_browser
  tap 200 137 "$browser" # the one table file
  tap 315 655 "$browser" # OK loads it
  wait_event 'file opened tab'
}

scenario_plus_kept_through_reconnect() {
  # "+" sent live, then a write to a converter that restarted meanwhile: the change outlives the
  # reconnect behind the write's box, and the write the box advises stores it.
  start_emulator
  first_start "$emulator_backend"
  connect
  shot as-read
  local as_read=$shot_file changed
  tap 354 356 # "+": the angle offset a tenth of a degree up
  shot plus-sent
  changed=$shot_file
  # shellcheck disable=SC2046
  expect_region "the change shows" $(settings_area) differs "$as_read"
  write_after_restart 164 # the dashboard's write button
  close_program
  stop_emulator
}

scenario_table_file_kept_through_reconnect() {
  # A table file opened on the table page, then written from there to a converter that restarted
  # meanwhile: the file's values outlive the reconnect, and the advised write stores them.
  start_emulator
  first_start "$emulator_backend"
  connect
  printf '\x3c\xc8\x32\xfa\xc8\x00\xb4\x64\xc8\xe6\xc8\x14\xe0\x00\x52\xff\x00' >"$folder/car.tab"
  open_table_file
  show_page dashboard
  shot file-opened
  local changed=$shot_file
  key F10
  wait_event 'page 1'
  write_after_restart 98 # the table page's write button
  close_program
  stop_emulator
}

scenario_resumed_run_gets_the_block() {
  # "+" while streaming, then the converter loses its power and comes back on its port: the run is
  # resumed, and the converter gets the block the dashboard shows, as the edit sent it before.
  local before=$dir/converter-before.txt after=$dir/converter-after.txt sent
  start_emulator --commands "$before"
  first_start "$emulator_backend"
  connect
  tap 36 32 # start
  wait_event 'stream started'
  wait_event -n 10 live
  tap 354 356 # "+": the angle offset a tenth of a degree up, sent live
  # shellcheck disable=SC2317  # called through wait_until
  block_sent() { [ -n "$(last_live_block "$before")" ]; }
  wait_until "$wait_limit" block_sent || fail "the change was not sent live"
  sent=$(last_live_block "$before")
  shot plus-while-streaming
  local port=$emulator_port
  stop_emulator
  start_emulator --port "$port" --commands "$after" # its live block is gone
  wait_event 'link lost'
  wait_event connected
  wait_event -n 10 live
  # shellcheck disable=SC2317
  block_resent() { [ -n "$(last_live_block "$after")" ]; }
  wait_until "$wait_limit" block_resent || fail "the resumed converter got no settings block"
  [ "$(last_live_block "$after")" = "$sent" ] ||
    fail "the resumed converter got another block than the one shown"
  grep -q '^fiusfiur ' "$after" && fail "a settings read met the resumed stream"
  shot resumed-with-the-block
  tap 36 32 # stop
  wait_event 'stream stopped'
  close_program
  stop_emulator
}

scenario_kept_block_blames_nobody() {
  # A table file puts OUT2's angles out of order: a block the program's own check flags. The
  # converter restarts and the write fails. The reconnect reads the converter's own block, which
  # is in range: no box blames the converter, and the dashboard keeps the tuner's block.
  start_emulator
  first_start "$emulator_backend"
  connect
  open_out_of_range_table_file
  show_page dashboard
  shot out-of-range-file
  local changed=$shot_file answered
  write_to_restarted_converter 164 # the dashboard's write button
  event_since "$answered" 'box shown [0-9]+' && fail "a box came up after the reconnect's read"
  shot kept-without-a-range-box
  # shellcheck disable=SC2046  # the area is four numbers
  expect_region "the dashboard still shows the change" $(settings_area) same "$changed"
  close_program
  stop_emulator
}

# Reads the settings from the dashboard; $box is the box that came up before the read ended, or
# empty when the read ended without one.
read_settings() {
  tap 102 32 # read
  wait_event 'read started'
  wait_event 'read ok|box shown [0-9]+'
  box=""
  [ "$event" = "read ok" ] || box=${event##* }
}

# Answers the range box a read brought up ($box, shown at the last event waited for); waits for
# the read's end and its toast, which may fade behind the box.
answer_range_box() {
  local at_box=$seen after
  answer_box
  wait_event 'read ok'
  after=$seen
  seen=$at_box
  wait_event 'anim-end ToastAnimation'
  [ "$seen" -gt "$after" ] || seen=$after
}

# Writes the values shown from the dashboard and waits for the write's end and its toast.
write_settings() {
  tap 164 32 # write
  wait_event 'write ok'
  wait_event 'anim-end ToastAnimation'
}

scenario_stilo_reads_back_without_a_box() {
  # "Fiat Stilo" and "+": the preset's couplings make OUT2's alpha-wot and alpha-max equal. Written
  # and read back, the block brings no range box. A block the steps cannot make (from a table file
  # with values above 255), written and read back, still does.
  start_emulator # its id offers "Fiat Stilo"
  first_start "$emulator_backend"
  connect
  tap 197 356 # the preset drop-down: "Mine", "Fiat Stilo"
  tap 197 422 # "Fiat Stilo"
  tap 354 356 # "+"
  shot fiat-stilo-plus
  write_settings
  shot written # now on "Mine"
  local written=$shot_file
  read_settings
  [ -z "$box" ] || fail "a box came up on reading back the block the steps made"
  wait_event 'anim-end ToastAnimation'
  shot read-back-without-a-box
  # shellcheck disable=SC2046  # the area is four numbers
  expect_region "the converter holds the tuned block" $(settings_area) same "$written"

  open_out_of_range_table_file
  show_page dashboard
  write_settings
  read_settings
  [ -n "$box" ] || fail "no range box for a block out of range"
  shot range-box "$box"
  answer_range_box
  close_program
  stop_emulator
}

scenario_kept_change_over_an_out_of_range_block() {
  # The converter holds a block out of range (AT min 300): the connect's read says so. "+" is kept
  # through a restart of the converter: the range box after the reconnect's read names the
  # converter's value and says that the block shown is the tuner's, which the write stores in its
  # place; it does.
  local stored=30,931,0,225,992,0,814,144,800,900,938,300,224,0,850,1023,0
  start_emulator --settings "$stored"
  first_start "$emulator_backend"
  show_page bluetooth
  tap_bar bluetooth
  wait_event connected
  wait_box
  shot range-box-on-connect "$box"
  answer_range_box
  tap 354 356 # "+"
  shot plus-on-the-out-of-range-block
  local changed=$shot_file port=$emulator_port write_box
  stop_emulator
  start_emulator --port "$port" --settings "$stored"
  tap 164 32 # write
  wait_event 'write started'
  wait_box
  write_box=$box
  wait_event connected
  wait_event 'box shown [0-9]+'
  box=${event##* }
  shot range-box-over-the-kept-change "$box"
  answer_box
  wait_event 'read ok'
  box=$write_box
  answer_box
  wait_event 'anim-end ToastAnimation'
  shot kept-change
  # shellcheck disable=SC2046  # the area is four numbers
  expect_region "the dashboard shows the tuner's block" $(settings_area) same "$changed"
  write_settings # the write the box speaks of
  read_settings
  [ -n "$box" ] || fail "no range box for the block out of range written"
  answer_range_box
  shot read-after-the-write
  # shellcheck disable=SC2046
  expect_region "the converter holds the tuner's block" $(settings_area) same "$changed"
  close_program
  stop_emulator
}

scenario_mine_keeps_the_kept_change() {
  # "+" on "Mine", the converter restarts and the write fails; after the reconnect, "NEW
  # Standard" and then "Mine" bring back the tuner's block, as they do without a lost link.
  start_emulator --id 3
  first_start "$emulator_backend"
  connect
  tap 354 356 # "+"
  shot plus-on-mine
  local changed=$shot_file answered
  write_to_restarted_converter 164 --id 3
  tap 197 356 # the preset drop-down: "Mine", "NEW Standard", "OLD Standard"
  tap 197 422 # "NEW Standard"
  shot new-standard
  # shellcheck disable=SC2046
  expect_region "the chart shows the preset" $(settings_area) differs "$changed"
  tap 197 356
  tap 197 390 # "Mine"
  shot mine-again
  # shellcheck disable=SC2046
  expect_region "Mine is the tuner's block" $(settings_area) same "$changed"
  close_program
  stop_emulator
}
