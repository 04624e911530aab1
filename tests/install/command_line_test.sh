#!/usr/bin/env bash
# usage: command_line_test.sh REVAZI_EXE VERSION SOURCE_DIR BUILD_DIR
#
# The program's command line, as a user or a packager tries it: --version
# and --help answer on standard output with status 0, with no display and
# without touching a file; anything else is refused with status 2. The
# version is the project's, and the manual page and the metainfo carry the
# same; --help names every GEMHOST_ variable that the machine reads.
set -uo pipefail
exe=$1 version=$2 src=$3 build=$4
fail() { echo "command_line_test: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || fail "no folder $work"
# ask ARGS...: the program's status, standard output and error in files,
# with no display and no settings, in an empty folder.
ask() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u GEMHOST_DISPLAY -u GEMHOST_APPDIR HOME="$work" \
    "$exe" "$@" >"$work/out" 2>"$work/err" </dev/null
  echo $? >"$work/status"
}

ask --version
[ "$(cat status)" = 0 ] || fail "--version ended with status $(cat status): $(cat err)"
[ "$(cat out)" = "revazi $version" ] || fail "--version printed '$(cat out)', not 'revazi $version'"
[ ! -s err ] || fail "--version wrote on standard error: $(cat err)"

ask --help
[ "$(cat status)" = 0 ] || fail "--help ended with status $(cat status): $(cat err)"
[ ! -s err ] || fail "--help wrote on standard error: $(cat err)"
grep -q "^Revazi $version: " out || fail "--help does not say what it is and which version: $(head -1 out)"
for v in $(grep -ho 'GEMHOST_[A-Z][A-Z]*' "$src"/host/machine/config.cpp | sort -u); do
  grep -q "^  $v " out || fail "--help does not name $v"
done
grep -q 'man revazi' out || fail "--help does not say where the manual is"
grep -q '\.config/revazi' out || fail "--help does not say where the settings are"

for bad in --verison -x "--version extra" ""; do
  # shellcheck disable=SC2086  # "--version extra" is two arguments
  if [ -z "$bad" ]; then ask ""; else ask $bad; fi
  [ "$(cat status)" = 2 ] || fail "'$bad' ended with status $(cat status), not 2"
  grep -q -- '--help' err || fail "'$bad': the refusal does not point to --help: $(cat err)"
  [ ! -s out ] || fail "'$bad' printed on standard output: $(cat out)"
done
[ -z "$(ls -A "$work" | grep -v '^\(out\|err\|status\)$')" ] || fail "a run wrote files: $(ls -A "$work")"

grep -q "^\.TH REVAZI 6 [0-9-]* \"Revazi $version\"" "$build/revazi.6" ||
  fail "the manual page does not carry version $version: $(grep '^\.TH' "$build/revazi.6")"
grep -q "<release version=\"$version\"" "$build/org.revazi.revazi.metainfo.xml" ||
  fail "the metainfo does not carry version $version"
echo "command_line_test: --version, --help and refusals are as they should be"
