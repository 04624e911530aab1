#!/usr/bin/env bash
# The game in the real SDL window on an X server (run under xvfb-run): keys
# and clicks through xdotool, screenshots of the X screen, and the settings
# file the run leaves behind.
#   window_test.sh REVAZI_EXE REVAZI_RSC OUTPUT_DIR
set -uo pipefail
window_test_name="window test"
# shellcheck source=tests/support/window_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/window_lib.sh" "$@"

cd "$out"
GEMHOST_DISPLAY=window GEMHOST_SCREEN=640x400x4 GEMHOST_SCALE=1 GEMHOST_APPDIR="$app/" \
  "$exe" </dev/null 2>"$out/stderr.txt" &
pid=$!

wait_for_window "no window appeared" "$out/stderr.txt"
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool windowmove "$wid" 0 0
sleep 1
import -window root "$out/01_start.png" || fail "no screenshot"

# G: the grid; 5: a wait; a click on the board a little left of the centre.
xdotool key g
sleep 0.5
xdotool key 5
sleep 0.5
xdotool mousemove --window "$wid" 200 220 click 1
sleep 0.8
import -window root "$out/02_played.png"

# The host's palette: a press on its icon at the right end of the top strip
# (where the strip shows red ink) opens a row of swatches below it; the red
# swatch dragged onto the middle of the board recolours the cell's role.
red_at() {  # the first pure red pixel of a screenshot within rows $2 to $3: "x y"
  convert "$1" -crop "640x$(($3 - $2))+0+$2" +repage txt:- 2>/dev/null |
    awk -v y0="$2" -F'[,: ]+' '/#FF0000/ { print $1, $2 + y0; exit }'
}
read -r ix iy <<<"$(red_at "$out/02_played.png" 0 18)"
[ -n "${iy:-}" ] || fail "no palette icon in the top strip"
xdotool mousemove --window "$wid" "$ix" "$iy" click 1
sleep 0.5
import -window root "$out/03_palette.png"
read -r sx sy <<<"$(red_at "$out/03_palette.png" 18 60)"
[ -n "${sy:-}" ] || fail "the palette did not open"
xdotool mousemove --window "$wid" "$sx" "$sy" mousedown 1
sleep 0.2
xdotool mousemove --window "$wid" 300 150
sleep 0.1
xdotool mousemove --window "$wid" 320 240
sleep 0.2
xdotool mouseup 1
sleep 0.5
import -window root "$out/04_dropped.png"

# Control+Q ends the program, which saves the grid.
xdotool key ctrl+q
wait_for_end "Control+Q did not end the program"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code: $(cat "$out/stderr.txt")"
[ -f "$app/REVAZI.INF" ] || fail "no REVAZI.INF"
grep -q $'^grid=1\r$' "$app/REVAZI.INF" || fail "the grid was not saved: $(cat -A "$app/REVAZI.INF")"
grep -q $'^colours=4 .*2.*\r$' "$app/REVAZI.INF" || fail "the dropped red was not saved: $(cat -A "$app/REVAZI.INF")"

# The first screenshot differs from the second: the keys and the click reached the game.
if [ "$(compare -metric AE "$out/01_start.png" "$out/02_played.png" null: 2>&1 | cut -d' ' -f1)" = 0 ]; then
  fail "nothing changed on the screen"
fi

# A second run over the same settings, ended from outside as a system
# shutting down does (SIGTERM becomes AP_TERM): it ends cleanly and leaves
# the settings file as it was.
cp "$app/REVAZI.INF" "$out/REVAZI.INF.first"
GEMHOST_DISPLAY=window GEMHOST_SCREEN=640x400x4 GEMHOST_SCALE=1 GEMHOST_APPDIR="$app/" \
  "$exe" </dev/null 2>"$out/stderr2.txt" &
pid=$!
wait_for_window "no window on the second run"
xdotool windowmove "$wid" 0 0
sleep 1
import -window root "$out/05_restarted.png"
kill -TERM "$pid"
wait_for_end "SIGTERM did not end the program"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code after SIGTERM: $(cat "$out/stderr2.txt")"
cmp -s "$app/REVAZI.INF" "$out/REVAZI.INF.first" || fail "the second run changed REVAZI.INF"
echo "window test: passed"
