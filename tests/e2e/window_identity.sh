#!/usr/bin/env bash
# The window as the desktop sees it (under xvfb-run, a 1366x768 display, as
# many laptops have): titled with the program's name, the program's icon as
# its window icon, never smaller than its whole picture at scale 1, and
# fitting the display with room for a window manager's frame; with the
# multi-tasking AES (the program registers its name) and the single-tasking
# one (it does not), with square and with tall pixels.
#   window_identity.sh REVAZI_EXE REVAZI_RSC OUTPUT_DIR
set -uo pipefail
window_test_name="window identity test"
# shellcheck source=tests/support/window_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/window_lib.sh" "$@"
read -r display_w display_h < <(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
[ -n "${display_h:-}" ] || fail "no display size"
printf 'wait 60000\n' >"$out/wait.script"

# name AES PIXEL SCREEN MIN_W MIN_H: the window of one run.
check() {
  local name=$1 aes=$2 pixel=$3 screen=$4 min_w=$5 min_h=$6
  env ${screen:+GEMHOST_SCREEN=$screen} GEMHOST_DISPLAY=window GEMHOST_CLOCK=virtual GEMHOST_AES="$aes" \
    GEMHOST_PIXEL="$pixel" GEMHOST_APPDIR="$app/" GEMHOST_SCRIPT="$out/wait.script" \
    "$exe" </dev/null 2>"$out/$name.stderr" &
  pid=$!
  wait_for_window "$name: no window appeared" "$out/$name.stderr"
  # The title is set when the program has registered: a moment after the window.
  local title=
  for _ in $(seq 1 50); do
    title=$(xprop -id "$wid" _NET_WM_NAME 2>/dev/null | sed -n 's/.* = "\(.*\)"$/\1/p')
    [ "$title" = Revazi ] && break
    sleep 0.1
  done
  xprop -id "$wid" >"$out/$name.xprop"
  [ "$title" = Revazi ] || fail "$name: the window is titled '$title', not 'Revazi'"
  grep -q '^WM_NAME(STRING) = "Revazi"$' "$out/$name.xprop" || fail "$name: WM_NAME is not Revazi"
  grep -q '^_NET_WM_ICON(CARDINAL) = 	Icon (64 x 64):' "$out/$name.xprop" ||
    fail "$name: the window has not the program's 64 x 64 icon"
  grep -q "program specified minimum size: $min_w by $min_h$" "$out/$name.xprop" ||
    fail "$name: the minimum size is not ${min_w}x$min_h: $(grep -i minimum "$out/$name.xprop")"
  local x y w h
  eval "$(xwininfo -id "$wid" | sed -n 's/^ *Absolute upper-left X: *\(-*[0-9]*\)/x=\1/p;
          s/^ *Absolute upper-left Y: *\(-*[0-9]*\)/y=\1/p; s/^ *Width: *\([0-9]*\)/w=\1/p;
          s/^ *Height: *\([0-9]*\)/h=\1/p')"
  echo "$name: window ${w}x$h at $x,$y on ${display_w}x$display_h" >>"$out/geometry.txt"
  [ $((w + 16)) -le "$display_w" ] && [ $((h + 48)) -le "$display_h" ] ||
    fail "$name: a ${w}x$h window leaves no room for a frame on a ${display_w}x$display_h display"
  [ "$w" -ge "$min_w" ] && [ "$h" -ge "$min_h" ] || fail "$name: the window ${w}x$h is below its minimum"
  kill -TERM "$pid"
  wait_for_end "$name: SIGTERM did not end the program"
  wait "$pid" || fail "$name: the program ended with status $?"
  pid=
}

check multi version=0x0410 278x278 "" 800 600
check single single 278x278 "" 800 600
check tall version=0x0410 278x556 640x200x2 640 400
cat "$out/geometry.txt"
echo "$window_test_name: passed"
