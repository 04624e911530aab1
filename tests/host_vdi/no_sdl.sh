#!/bin/sh
# The program on a machine without SDL2: in a mount namespace of its own,
# every libSDL2 the system has (each architecture's) is hidden under an
# empty file. The window then says why it cannot
# open and ends with status 2; a headless run works and takes its
# screenshot. Skipped (77) where no mount namespace can be made.
#   no_sdl.sh REVAZI_EXE REVAZI_RSC
exe=$1 rsc=$2
# The loader's cache lists the machine's own architecture only; the other
# architectures' copies (multiarch) lie in their folders.
libs=$( (ldconfig -p | awk '/libSDL2-2\.0\.so\.0 / {print $NF}'; ls /usr/lib/*/libSDL2-2.0.so.0 2>/dev/null) |
       while read -r l; do readlink -f "$l"; done | sort -u)
[ -n "$libs" ] || { echo "no_sdl: libSDL2 is not installed, nothing to hide"; exit 77; }
unshare -m true 2>/dev/null || { echo "no_sdl: no mount namespace here"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$rsc" "$dir/"
printf 'wait 300\nscreenshot %s/shot.png\n' "$dir" > "$dir/script.txt"
unshare -m sh -c '
  libs=$1 exe=$2 dir=$3
  for lib in $libs; do mount --bind /dev/null "$lib" || exit 77; done
  DISPLAY=${DISPLAY:-:0} GEMHOST_DISPLAY=window GEMHOST_APPDIR="$dir/" "$exe" </dev/null 2>"$dir/window.txt"
  echo $? > "$dir/window.status"
  GEMHOST_DISPLAY=headless GEMHOST_CLOCK=virtual GEMHOST_APPDIR="$dir/" GEMHOST_SCRIPT="$dir/script.txt" \
    "$exe" </dev/null 2>"$dir/headless.txt"
  echo $? > "$dir/headless.status"
' sh "$libs" "$exe" "$dir"
code=$?
[ $code -eq 77 ] && { echo "no_sdl: cannot hide $libs here"; exit 77; }
fail=0
[ "$(cat "$dir/window.status")" = 2 ] || { echo "no_sdl: the window ended with status $(cat "$dir/window.status"), not 2"; fail=1; }
grep -q "cannot load libSDL2-2.0.so.0" "$dir/window.txt" && grep -q "GEMHOST_DISPLAY=headless" "$dir/window.txt" ||
  { echo "no_sdl: the window's message does not say why: $(cat "$dir/window.txt")"; fail=1; }
[ "$(cat "$dir/headless.status")" = 0 ] && [ -s "$dir/shot.png" ] ||
  { echo "no_sdl: the headless run failed: $(cat "$dir/headless.txt")"; fail=1; }
exit $fail
