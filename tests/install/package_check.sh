#!/usr/bin/env bash
# usage: package_check.sh DEB   (as root, where installing the package is
# wanted: on CI's machine; PACKAGE_CHECK_SHOTS=FOLDER keeps the two runs'
# screenshots)
#
# The Debian package as a person gets it: its control data names its
# run-time dependencies, lintian finds neither an error nor a warning in it,
# dpkg installs it, a plain user starts it headless and then, as the
# desktop's menu does, from its desktop entry in a window (Xvfb); the user's
# settings land in ~/.config/revazi/, the installed files stay as packed,
# and dpkg removes it again. A revazi that was installed before is left as
# it is: then only the package's contents are checked.
set -euo pipefail
deb=$(realpath "$1")
fail() { echo "package_check: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "installing a package needs root"
user=revazi-player
work=$(mktemp -d)
chmod 755 "$work"
installed_before=no
dpkg-query -W -f='${Status}' revazi 2>/dev/null | grep -q 'install ok installed' && installed_before=yes
cleanup() {
  [ $installed_before = yes ] || dpkg -r revazi >/dev/null 2>&1 || true
  userdel -r "$user" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== dpkg-deb -I $(basename "$deb")"
dpkg-deb -I "$deb"
# Depends names SDL2 (opened at run time, so no tool sees it) and, for each
# library the program links, a package that holds it.
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libsdl2-2.0-0* ]] || fail "Depends does not name libsdl2-2.0-0: $depends"
[[ "$depends" != *console-setup* ]] || fail "the system font is built in, yet Depends names console-setup"
dpkg-deb -x "$deb" "$work/unpacked"
for soname in $(objdump -p "$work/unpacked/usr/games/revazi" | awk '$1 == "NEEDED" {print $2}'); do
  holders=$(dpkg -S "*/$soname" 2>/dev/null | cut -d: -f1 | tr ',' '\n' | sed 's/^ *//' | sort -u)
  named=no
  for p in $holders; do [[ "$depends" == *"$p"* ]] && named=yes; done
  [ $named = yes ] || fail "the program links $soname ($holders), which Depends does not name: $depends"
done

echo "== lintian"
bash "$(dirname "$0")/lintian_check.sh" "$deb" || fail "lintian finds errors or warnings in the package"

if [ $installed_before = yes ]; then
  echo "package_check: a revazi ($(dpkg-query -W -f='${Version}' revazi)) was installed before;" \
       "it is left as it is, and the package is not installed here"
  exit 0
fi

echo "== dpkg -i"
dpkg -i "$deb"
[ -x /usr/games/revazi ] || fail "no /usr/games/revazi"
useradd -m -s /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)

echo "== a headless run as $user"
printf 'wait 300\ntype g\nwait 300\nscreenshot headless.png\n' > "$work/grid.txt"
runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin:/usr/games GEMHOST_DISPLAY=headless \
  GEMHOST_CLOCK=virtual GEMHOST_SCRIPT="$work/grid.txt" sh -c 'cd && revazi' ||
  fail "the headless run ended with status $?"
inf=$home/.config/revazi/REVAZI.INF
[ -f "$inf" ] || fail "no $inf"
[ "$(stat -c %U "$inf")" = "$user" ] || fail "$inf is not the user's"
tr -d '\r' < "$inf" | grep -qx 'grid=1' || fail "the grid was not stored: $(cat "$inf")"
[ -s "$home/headless.png" ] || fail "the headless run took no screenshot"

echo "== from the desktop entry, in a window under Xvfb, as $user"
entry=/usr/share/applications/revazi.desktop
command=$(sed -n 's/^Exec=//p' "$entry")
[ -n "$command" ] || fail "$entry has no Exec line"
# The grid off again, then Control+Q.
printf 'wait 500\ntype g\nwait 300\nscreenshot window.png\nkey 0x10 0x11 4\n' > "$work/quit.txt"
runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin:/usr/games GEMHOST_SCRIPT="$work/quit.txt" \
  sh -c "cd && timeout 60 xvfb-run -a -s '-screen 0 1280x1024x24' $command </dev/null" ||
  fail "the run from the desktop entry ended with status $?"
[ -s "$home/window.png" ] || fail "the window run took no screenshot"
tr -d '\r' < "$inf" | grep -qx 'grid=0' || fail "the window run did not store its settings"
if [ -n "${PACKAGE_CHECK_SHOTS:-}" ]; then
  mkdir -p "$PACKAGE_CHECK_SHOTS" && cp "$home/headless.png" "$home/window.png" "$PACKAGE_CHECK_SHOTS/"
fi
if command -v man >/dev/null; then
  [ "$(man -w revazi)" = /usr/share/man/man6/revazi.6.gz ] || fail "man does not find revazi(6)"
fi

echo "== the installed files are as packed"
changed=$(dpkg -V revazi || true)
[ -z "$changed" ] || fail "installed files changed: $changed"
extra=$(find /usr/share/revazi -mindepth 1 ! -name REVAZI.RSC)
[ -z "$extra" ] || fail "the program wrote in its data folder: $extra"

echo "== dpkg -r"
dpkg -r revazi
[ ! -e /usr/games/revazi ] && [ ! -e /usr/share/revazi ] || fail "dpkg -r left files behind"
[ -f "$inf" ] || fail "removing the package took the user's settings"
echo "package_check: the package installs, runs for a plain user and goes again"
