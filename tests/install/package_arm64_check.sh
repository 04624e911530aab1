#!/usr/bin/env bash
# usage: package_arm64_check.sh ARM64_DEB AMD64_DEB
#
# The 64-bit ARM package, checked as far as an x86-64 machine allows: its
# control data (Architecture arm64, the run-time dependencies), lintian
# (neither an error nor a warning), and its program run headless from the
# unpacked package under qemu's user emulation, as installed (the resource
# file from its data folder, the settings in the user's configuration
# folder); its first board and its settings file must be byte for byte
# those of the x86-64 package's program under the same input.
set -euo pipefail
arm=$(realpath "$1") amd=$(realpath "$2")
fail() { echo "package_arm64_check: $*" >&2; exit 1; }
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT

echo "== dpkg-deb -I $(basename "$arm")"
dpkg-deb -I "$arm"
[ "$(dpkg-deb -f "$arm" Architecture)" = arm64 ] || fail "Architecture is $(dpkg-deb -f "$arm" Architecture)"
depends=$(dpkg-deb -f "$arm" Depends)
for p in libsdl2-2.0-0 libc6 libpng16-16; do
  [[ "$depends" == *"$p"* ]] || fail "Depends does not name $p: $depends"
done
dpkg-deb -x "$arm" "$work/arm"
file -b "$work/arm/usr/games/revazi" | grep -q 'ARM aarch64' || fail "the program is not an aarch64 program"

echo "== lintian"
bash "$(dirname "$0")/lintian_check.sh" "$arm" || fail "lintian finds errors or warnings in the package"

echo "== the first board, headless, from each unpacked package"
dpkg-deb -x "$amd" "$work/amd"
printf 'wait 300\nscreenshot board.png\ntype g\nwait 300\n' >"$work/board.txt"
for a in arm amd; do
  mkdir -p "$work/$a-home" "$work/$a-cwd"
  (cd "$work/$a-cwd" && env -i HOME="$work/$a-home" PATH=/usr/bin:/bin GEMHOST_DISPLAY=headless \
     GEMHOST_CLOCK=virtual GEMHOST_TIME=1700000000 GEMHOST_SCREEN=640x400x4 GEMHOST_SCRIPT="$work/board.txt" \
     "$work/$a/usr/games/revazi" </dev/null) || fail "the $a program ended with status $?"
  [ -s "$work/$a-cwd/board.png" ] || fail "the $a program took no screenshot"
done
cmp "$work/arm-cwd/board.png" "$work/amd-cwd/board.png" || fail "the boards of the two programs differ"
cmp "$work/arm-home/.config/revazi/REVAZI.INF" "$work/amd-home/.config/revazi/REVAZI.INF" ||
  fail "the settings files of the two programs differ"
echo "package_arm64_check: the arm64 package's program plays as the amd64 one, byte for byte" \
     "($(md5sum <"$work/arm-cwd/board.png" | cut -c1-12))"
