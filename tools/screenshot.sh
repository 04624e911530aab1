#!/usr/bin/env bash
# Remakes docs/screenshot.png, the README's picture: the window a player
# sees by default on a 1920x1080 display (Xvfb), with the program given as
# $1 under tools/screenshot.script, on the virtual clock with a fixed start
# time, so every run gives the same picture; its settings go to a folder of
# its own, which is removed afterwards.
set -euo pipefail
if [ -z "${SCREENSHOT_XVFB:-}" ]; then
  SCREENSHOT_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "$1")
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp "$(dirname "$program")/REVAZI.RSC" "$work/"
(cd "$work" && exec env GEMHOST_DISPLAY=window GEMHOST_CLOCK=virtual GEMHOST_TIME=1700000000 \
  GEMHOST_APPDIR="$work/" GEMHOST_SCRIPT="$here/tools/screenshot.script" "$program" </dev/null) &
pid=$!
for _ in $(seq 1 300); do [ -s "$work/ready.png" ] && break; sleep 0.1; done
[ -s "$work/ready.png" ] || { echo "screenshot: the program did not reach its picture" >&2; exit 1; }
sleep 0.5
wid=$(xdotool search --onlyvisible --pid "$pid" | tail -1)
mkdir -p "$here/docs"
import -window "$wid" "$here/docs/screenshot.png"
kill "$pid"
wait "$pid" || true
pid=
echo "screenshot: docs/screenshot.png ($(identify -format '%wx%h' "$here/docs/screenshot.png"))"
