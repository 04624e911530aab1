#!/usr/bin/env bash
# usage: install_test.sh CMAKE BUILD_DIR
#
# Installs the build into a temporary prefix, checks the tree, then runs the
# installed program headless as a user whose HOME is a temporary folder:
# the settings land in $XDG_CONFIG_HOME/revazi/ (default ~/.config/revazi/)
# or in GEMHOST_APPDIR, the resource file is found in the prefix's data
# folder, and nothing in the prefix or the working folder changes.
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "install_test: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# ---------------------------------------------------------------- the tree
expected=$(sort <<'END'
bin/revazi
share/applications/revazi.desktop
share/doc/revazi/README.md.gz
share/doc/revazi/changelog.gz
share/doc/revazi/copyright
share/icons/hicolor/16x16/apps/revazi.png
share/icons/hicolor/32x32/apps/revazi.png
share/icons/hicolor/48x48/apps/revazi.png
share/icons/hicolor/64x64/apps/revazi.png
share/icons/hicolor/128x128/apps/revazi.png
share/icons/hicolor/256x256/apps/revazi.png
share/man/man6/revazi.6.gz
share/metainfo/org.revazi.revazi.metainfo.xml
share/revazi/REVAZI.RSC
END
)
actual=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || fail "the installed tree differs:
$(diff <(echo "$expected") <(echo "$actual"))"
[ -x "$prefix/bin/revazi" ] || fail "bin/revazi is not executable"
# Each icon: its folder's size, RGBA, and the Zyrok's 47 pattern cells at a
# whole factor k (the largest with an eighth of the size to spare) in opaque
# black, ringed by opaque white, the rest transparent.
for s in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${s}x${s}/apps/revazi.png
  file "$icon" | grep -q "PNG image data, $s x $s, 8-bit/color RGBA" ||
    fail "the ${s}x${s} icon is $(file -b "$icon")"
  k=$(( (s - s / 8) / 10 ))
  pixels=$(convert "$icon" txt:-)
  black=$(grep -c '#000000FF' <<<"$pixels" || true)
  white=$(grep -c '#FFFFFFFF' <<<"$pixels" || true)
  clear=$(grep -c '#[0-9A-F]\{6\}00 ' <<<"$pixels" || true)
  [ "$black" = $((47 * k * k)) ] || fail "the ${s}x${s} icon has $black black pixels, not $((47 * k * k))"
  [ "$white" -gt 0 ] && [ $((black + white + clear)) = $((s * s)) ] ||
    fail "the ${s}x${s} icon: $white white and $clear transparent pixels besides the black"
done
desktop=$prefix/share/applications/revazi.desktop
for line in '[Desktop Entry]' 'Type=Application' 'Name=Revazi' 'Exec=revazi' 'Icon=revazi' \
            'Terminal=false'; do
  grep -qxF "$line" "$desktop" || fail "the desktop entry lacks '$line'"
done
gzip -dc "$prefix/share/man/man6/revazi.6.gz" | grep -q '^\.TH REVAZI 6' || fail "no manual page"
# What software centres read: valid to AppStream's strictest checks, and
# naming the desktop entry that is installed beside it.
metainfo=$prefix/share/metainfo/org.revazi.revazi.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/validate" 2>&1 ||
  fail "appstreamcli does not accept the metainfo: $(cat "$work/validate")"
grep -q '^✔ Validation was successful\.$' "$work/validate" || fail "appstreamcli has remarks: $(cat "$work/validate")"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -f "$prefix/share/applications/$launchable" ] || fail "the metainfo's desktop entry '$launchable' is not installed"

# ---------------------------------------------------------------- the runs
# Every file of the prefix with its checksum, and the folders.
state() { (cd "$prefix" && find . | sort && find . -type f -exec md5sum {} + | sort); }
before=$(state)
mkdir -p "$work/cwd"
printf 'wait 300\ntype g\nwait 300\nscreenshot shot.png\n' > "$work/grid.txt"
# run VARIABLE=VALUE ...: the installed program under the grid script, from
# $work/cwd, with no settings variable but those given.
run() {
  (cd "$work/cwd" && env -u XDG_CONFIG_HOME -u GEMHOST_APPDIR -u HOME "$@" \
     GEMHOST_DISPLAY=headless GEMHOST_CLOCK=virtual GEMHOST_SCREEN=640x400x1 \
     GEMHOST_SCRIPT="$work/grid.txt" "$prefix/bin/revazi" </dev/null) ||
    fail "the installed program ended with status $? ($*)"
  [ -s "$work/cwd/shot.png" ] || fail "no screenshot ($*)"
  rm "$work/cwd/shot.png"
}
grid() { tr -d '\r' < "$1" | sed -n 's/^grid=//p'; }

mkdir "$work/home"
run HOME="$work/home"
inf=$work/home/.config/revazi/REVAZI.INF
[ -f "$inf" ] || fail "no settings in ~/.config/revazi/: $(cd "$work/home" && find .)"
[ "$(grid "$inf")" = 1 ] || fail "the grid was not stored: $(cat "$inf")"
[ "$(stat -c %a "$work/home/.config/revazi")" = 700 ] || fail "the settings folder is not private"
run HOME="$work/home"  # the second run reads the first one's settings
[ "$(grid "$inf")" = 0 ] || fail "the settings were not read back: $(cat "$inf")"

run HOME="$work/home" XDG_CONFIG_HOME="$work/xdg"
[ "$(grid "$work/xdg/revazi/REVAZI.INF")" = 1 ] || fail "XDG_CONFIG_HOME is not used"

mkdir "$work/own"
run HOME="$work/home" GEMHOST_APPDIR="$work/own"
[ "$(grid "$work/own/REVAZI.INF")" = 1 ] || fail "GEMHOST_APPDIR does not decide"
[ "$(grid "$inf")" = 0 ] || fail "GEMHOST_APPDIR given, ~/.config was written"

# A home folder that is not there is not made: the game runs, without
# settings to keep.
run HOME="$work/nohome"
[ ! -e "$work/nohome" ] || fail "the missing home folder was made: $(cd "$work/nohome" && find .)"

[ "$(state)" = "$before" ] || fail "a run changed the prefix:
$(diff <(echo "$before") <(state))"
[ -z "$(ls -A "$work/cwd")" ] || fail "a run wrote in the working folder: $(ls -A "$work/cwd")"

# Without its resource file the installed program names both places it
# looked in, and ends with the toolkit's status -1.
rm "$prefix/share/revazi/REVAZI.RSC"
status=0
(cd "$work/cwd" && env -u XDG_CONFIG_HOME -u GEMHOST_APPDIR HOME="$work/home" \
   GEMHOST_DISPLAY=headless GEMHOST_CLOCK=virtual GEMHOST_SCRIPT="$work/grid.txt" \
   "$prefix/bin/revazi" </dev/null 2>"$work/err" >/dev/null) || status=$?
[ "$status" = 255 ] || fail "without REVAZI.RSC the status is $status"
grep -qF "REVAZI.RSC is missing: looked for $work/home/.config/revazi/REVAZI.RSC and $prefix/share/revazi/REVAZI.RSC" \
  "$work/err" || fail "the message does not name both places: $(cat "$work/err")"
echo "install_test: the tree and six runs are as they should be"
