# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154  # exe is the sourcing script's; window_test_name is set by it
# What the tests of the program in the real SDL window share: sourced by a
# script that runs under xvfb-run and was called as
#   SCRIPT REVAZI_EXE REVAZI_RSC OUTPUT_DIR
# with window_test_name set to the name its messages start with. The
# sourcing empties OUTPUT_DIR and makes $app, a folder of its own holding
# the resource file, removed when the script ends; the script keeps the
# program's process id in $pid.
exe=$1 rsc=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
app=$(mktemp -d)
trap 'rm -rf "$app"' EXIT
cp "$rsc" "$app/"

# On a failure the program is asked to end (SIGTERM is its AP_TERM) and, if
# it has not after three seconds, killed, so that xvfb-run can return.
stop() {
  [ -n "${pid:-}" ] || return 0
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
}
fail() { echo "$window_test_name: $*" >&2; stop; exit 1; }

# Waits up to 30 seconds for the program's window and keeps its id in $wid;
# fails with MESSAGE if none appears. Given the program's STDERR file, it
# fails at once, with what the program wrote there, if the program ends.
#   wait_for_window MESSAGE [STDERR]
wait_for_window() {
  wid=
  for _ in $(seq 1 300); do
    wid=$(xdotool search --pid "$pid" 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    if [ -n "${2:-}" ]; then
      kill -0 "$pid" 2>/dev/null || fail "the program ended at start: $(cat "$2")"
    fi
    sleep 0.1
  done
  [ -n "$wid" ] || fail "$1"
}

# Waits up to ten seconds for the program to end; fails with MESSAGE if it
# has not.
#   wait_for_end MESSAGE
wait_for_end() {
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$1"
}
