#!/usr/bin/env bash
# usage: lintian_check.sh DEB
#
# lintian on a Debian package, as a plain user (lintian will not run as
# root), from a folder of its own: status 0 when it finds neither an error
# nor a warning. What it says besides (information, pedantic notes) is
# shown.
set -euo pipefail
deb=$(realpath "$1")
fail() { echo "lintian_check: $*" >&2; exit 1; }
command -v lintian >/dev/null || fail "lintian is not installed"
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
cp "$deb" "$work/"
chmod 644 "$work/$(basename "$deb")"
status=0
runuser -u nobody -- lintian --fail-on error,warning --display-info "$work/$(basename "$deb")" || status=$?
[ $status -eq 0 ] || fail "lintian finds errors or warnings in $(basename "$deb") (status $status)"
echo "lintian: no error, no warning"
