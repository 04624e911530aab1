#!/bin/sh
# The demo in the real SDL window (run under Xvfb): every gadget worked with
# the mouse through xdotool, and the messages the demo received checked.
# Usage: window_test.sh DEMO FOLDER
demo=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
GEMHOST_DISPLAY=window GEMHOST_SCREEN=640x400x1 GEMHOST_SCALE=1 "$demo" > messages.txt &
pid=$!
id=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
[ -n "$id" ] || { echo "no window"; kill $pid; exit 1; }
sleep 0.5
at() { xdotool mousemove --window "$id" "$1" "$2"; sleep 0.15; }
click() { at "$1" "$2"; xdotool click 1; sleep 0.3; }
drag() {
  at "$1" "$2"; xdotool mousedown 1; sleep 0.15
  at "$3" "$4"; xdotool mouseup 1; sleep 0.3
}
click 60 250            # the first window, below the second: topped
click 370 105           # its up arrow
drag 370 140 370 190    # its vertical slider
drag 370 290 400 320    # its sizer: 370 x 270
click 400 69            # fuller: the whole desktop
click 630 28            # fuller again: back
drag 200 69 260 109     # name bar: moved to 100, 100
click 442 109           # iconifier
at 30 370; xdotool click --repeat 2 --delay 80 1; sleep 0.3   # double click: back
at 460 341; xdotool mousedown 1; sleep 1.2; xdotool mouseup 1; sleep 0.3   # down arrow held
click 109 109           # closer
click 600 8             # the palette icon: the row of pens opens
drag 628 28 300 250     # the black pen dropped onto the second window
import -window "$id" window.png 2>/dev/null
kill -TERM $pid
for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
kill -0 $pid 2>/dev/null && { echo "the demo did not end"; kill -9 $pid; exit 1; }
fail=0
for want in "WM_TOPPED 1" "WM_ARROWED 1 2" "WM_VSLID 1" "WM_SIZED 1 40 60 370 270" \
            "WM_FULLED 1" "WM_MOVED 1 100 100 370 270" "WM_ICONIFY 1 0 328 72 72" \
            "WM_UNICONIFY 1 100 100 370 270" "WM_CLOSED 1" "COLOUR_DROP 300 250 1" "AP_TERM"; do
  grep -q "^$want" messages.txt || { echo "missing: $want"; fail=1; }
done
[ "$(grep -c '^WM_FULLED 1' messages.txt)" = 2 ] || { echo "fuller not twice"; fail=1; }
# Held for 1.2 s: the first message, then a repeat every 60 ms after 300 ms.
[ "$(grep -c '^WM_ARROWED 1 3' messages.txt)" -ge 8 ] || { echo "the held arrow did not repeat"; fail=1; }
[ $fail = 0 ] || cat messages.txt
exit $fail
