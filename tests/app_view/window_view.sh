#!/usr/bin/env bash
# The board view in the real SDL window on an X server (run under xvfb-run):
# a script plays animated turns, switches the grid and the zoom, and takes
# the machine's own screenshot; then the X window is photographed and must
# show exactly that picture, so every animation frame and repaint reached the
# window.
#   window_view.sh REVAZI_EXE REVAZI_RSC OUTPUT_DIR
set -uo pipefail
window_test_name="window view test"
# shellcheck source=tests/support/window_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/window_lib.sh" "$@"

cat >"$app/view.script" <<EOF
wait 300
type 6
wait 400
type 3
wait 400
type g
wait 300
type 5
wait 400
screenshot $out/machine_zoom1.png
wait 300
type z
wait 600
type 4
wait 400
screenshot $out/machine_zoom2.png
EOF

cd "$out"
GEMHOST_DISPLAY=window GEMHOST_SCREEN=1024x768x8 GEMHOST_SCALE=1 GEMHOST_APPDIR="$app/" \
  GEMHOST_SCRIPT="$app/view.script" "$exe" </dev/null 2>"$out/stderr.txt" &
pid=$!

wait_for_window "no window appeared" "$out/stderr.txt"

# The first picture, while the script pauses before the zoom.
for _ in $(seq 1 100); do [ -s machine_zoom1.png ] && break; sleep 0.05; done
[ -s machine_zoom1.png ] || fail "the script took no screenshot"
sleep 0.1
import -window "$wid" window_zoom1.png || fail "no screenshot of the window"

for _ in $(seq 1 100); do [ -s machine_zoom2.png ] && break; sleep 0.05; done
[ -s machine_zoom2.png ] || fail "the script took no second screenshot"
sleep 0.5
import -window "$wid" window_zoom2.png || fail "no screenshot of the window"

xdotool key --window "$wid" ctrl+q
wait_for_end "Control+Q did not end the program"

for shot in zoom1 zoom2; do
  diff=$(compare -metric AE "machine_$shot.png" "window_$shot.png" null: 2>&1)
  [ "$diff" = "0" ] || fail "the window does not show the machine's $shot picture: $diff pixels differ"
done
grep -q "grid=1" "$app/REVAZI.INF" || fail "the grid setting was not saved"
grep -q "zoom=2" "$app/REVAZI.INF" || fail "the zoom setting was not saved"
echo "window view test: the window shows the machine's pictures"
