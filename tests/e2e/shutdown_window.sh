#!/usr/bin/env bash
# A shutdown from outside in the real SDL window (run under xvfb-run): the
# script plays a last stand that clears level 1 (100 points, GEMHOST_TIME
# 497 under the virtual clock) and leaves a menu open (by a click, by F10, or
# with the button held on its title or pressed in it; or the single-tasking
# desktop menu held open, or with a key typed into it), the list of keys'
# alert open, or the
# game in play; then one SIGTERM, SIGHUP or SIGINT must end the program with
# status 0 and the unfinished game's better score in REVAZI.INF.
#   shutdown_window.sh REVAZI_EXE REVAZI_RSC OUTPUT_DIR
set -uo pipefail
window_test_name="window shutdown test"
# shellcheck source=tests/support/window_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/window_lib.sh" "$@"

declare -A lines=(
  [menu_by_click]=$'click 190 80\n'
  [menu_by_f10]=$'key 0x44\n'
  [menu_button_held]=$'move 190 80\npress\n'
  [alert]=$'key 0x62\n'
  [play]=''
  [desk_menu_held]=$'move 40 8\npress\n'  # the desktop menu of a single-tasking AES
  [menu_press_held]=$'key 0x44\npress\n'  # a press in a menu opened by F10, held
  [desk_menu_key]=$'move 30 1\nkey 0x62\n'  # a key typed into the desktop menu
)
runs="menu_by_click:TERM menu_by_f10:TERM menu_button_held:TERM alert:TERM play:TERM
      desk_menu_held:TERM menu_press_held:TERM desk_menu_key:TERM
      menu_by_click:HUP menu_button_held:HUP alert:HUP play:HUP
      menu_by_f10:INT alert:INT play:INT menu_press_held:INT"
for run in $runs; do
  state=${run%%:*} sig=${run##*:} dir="$out/$state.$sig"
  mkdir -p "$dir"
  rm -f "$app/REVAZI.INF"
  printf 'wait 100\ntype l\nwait 100\n%swait 50\nscreenshot %s/state.png\n' \
    "${lines[$state]}" "$dir" >"$dir/script"
  aes=version=0x0410
  [ "${state#desk_}" != "$state" ] && aes=single
  GEMHOST_DISPLAY=window GEMHOST_SCREEN=640x400x4 GEMHOST_SCALE=1 GEMHOST_CLOCK=virtual GEMHOST_AES=$aes \
    GEMHOST_TIME=497 GEMHOST_APPDIR="$app/" GEMHOST_SCRIPT="$dir/script" \
    "$exe" </dev/null 2>"$dir/stderr.txt" &
  pid=$!
  for _ in $(seq 1 300); do [ -s "$dir/state.png" ] && break; sleep 0.1; done
  [ -s "$dir/state.png" ] || fail "$state: the script did not reach its screenshot: $(cat "$dir/stderr.txt")"
  sleep 0.3
  kill "-$sig" "$pid"
  wait_for_end "$state: one SIG$sig did not end the program"
  wait "$pid"
  code=$?
  [ "$code" -eq 0 ] || fail "$state: exit code $code after SIG$sig: $(cat "$dir/stderr.txt")"
  grep -q $'^best=100\r$' "$app/REVAZI.INF" 2>/dev/null ||
    fail "$state: SIG$sig did not save the best score: $(cat "$app/REVAZI.INF" 2>&1)"
  pid=
done
echo "$window_test_name: passed"
