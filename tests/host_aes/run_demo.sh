#!/bin/sh
# Runs the demo headless under the shot script on one screen, in a folder of
# its own, and checks that it ended by itself and left every picture.
# Usage: run_demo.sh DEMO SCRIPT SCREEN FOLDER
set -e
demo=$1 script=$2 screen=$3 dir=$4
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
GEMHOST_DISPLAY=headless GEMHOST_SCREEN=$screen GEMHOST_CLOCK=virtual GEMHOST_SCRIPT=$script \
  "$demo" > messages.txt
for shot in demo_open demo_topped demo_moved demo_iconified; do
  test -s $shot.png || { echo "no $shot.png"; exit 1; }
done
grep -q "^WM_TOPPED 1" messages.txt || { echo "no WM_TOPPED"; cat messages.txt; exit 1; }
grep -q "^WM_MOVED 1 100 100 340 240" messages.txt || { echo "no WM_MOVED"; cat messages.txt; exit 1; }
grep -q "^WM_ICONIFY 1" messages.txt || { echo "no WM_ICONIFY"; cat messages.txt; exit 1; }
