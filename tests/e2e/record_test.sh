#!/usr/bin/env bash
# A game played by a person in the real SDL window (xdotool, under
# xvfb-run) and recorded with GEMHOST_RECORD, without GEMHOST_TIME, so that
# the game starts from the wall clock's seed; the screenshot key takes
# pictures along the way. The recorded file, played back on the headless
# machine with the settings it names, gives the same pictures byte for byte
# and the same REVAZI.INF.
#   record_test.sh REVAZI_EXE REVAZI_RSC OUTPUT_DIR
set -uo pipefail
window_test_name="record test"
# shellcheck source=tests/support/window_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/window_lib.sh" "$@"

mkdir -p "$out/live" "$out/replay"
cd "$out/live" || fail "no folder $out/live"
GEMHOST_DISPLAY=window GEMHOST_SCREEN=640x400x4 GEMHOST_SCALE=1 GEMHOST_APPDIR="$app/" \
  GEMHOST_RECORD="$out/game.script" "$exe" </dev/null 2>"$out/stderr.txt" &
pid=$!
wait_for_window "no window appeared" "$out/stderr.txt"
# The window shown, not one SDL made on the way to it.
for _ in $(seq 1 50); do
  sleep 0.1
  wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)
  [ -n "$wid" ] && break
done
[ -n "$wid" ] || fail "no visible window"
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool windowmove "$wid" 0 0
sleep 1
shot() { xdotool key Print; sleep 0.4; }

shot                                   # revazi-001: the first level
xdotool key 5; sleep 0.8
shot                                   # 002: a wait: the pursuers stepped
xdotool key g; sleep 0.5
shot                                   # 003: the grid
xdotool mousemove --window "$wid" 130 79 click 1; sleep 0.8
shot                                   # 004: the window menu's first title open by the mouse
xdotool mousemove --window "$wid" 150 97 click 1; sleep 1
shot                                   # 005: its first entry chosen: the about dialog
xdotool key Return; sleep 0.5
xdotool key z t; sleep 1.2
shot                                   # 006: double size, a teleport
xdotool mousemove --window "$wid" 320 300 click --repeat 2 --delay 60 1; sleep 1
shot                                   # 007: a double click on the board
xdotool key l; sleep 3
shot                                   # 008: after a last stand
kill -TERM "$pid"
wait_for_end "SIGTERM did not end the recorded run"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "the recorded run ended with status $code: $(cat "$out/stderr.txt")"
[ -s "$out/game.script" ] || fail "no recording"
cp "$app/REVAZI.INF" "$out/REVAZI.INF.live" 2>/dev/null || : >"$out/REVAZI.INF.live"
grep -q '^#= GEMHOST_TIME=[1-9][0-9]*$' "$out/game.script" || fail "the recording does not name the start time"

# The replay: a fresh program folder, the settings the file names, headless.
rm -f "$app/REVAZI.INF"
cd "$out/replay" || fail "no folder $out/replay"
GEMHOST_REPLAY="$out/game.script" GEMHOST_DISPLAY=headless GEMHOST_APPDIR="$app/" \
  "$exe" </dev/null 2>"$out/stderr_replay.txt"
code=$?
[ "$code" -eq 0 ] || fail "the replay ended with status $code: $(cat "$out/stderr_replay.txt")"

for n in 001 002 003 004 005 006 007 008; do
  [ -s "$out/live/revazi-$n.png" ] || fail "the recorded run has no revazi-$n.png"
  cmp -s "$out/live/revazi-$n.png" "$out/replay/revazi-$n.png" ||
    fail "revazi-$n.png of the replay differs from the recorded run's"
done
cmp -s "$out/live/revazi-001.png" "$out/live/revazi-006.png" && fail "the input changed nothing"
cmp -s "$app/REVAZI.INF" "$out/REVAZI.INF.live" || fail "the replay left another REVAZI.INF"
echo "record test: passed ($(grep -vc '^#' "$out/game.script") lines replayed, 8 pictures equal)"
