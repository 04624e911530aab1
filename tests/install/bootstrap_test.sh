#!/usr/bin/env bash
# usage: bootstrap_test.sh SOURCE_DIR
#
# tools/bootstrap.sh as a user who is not root, on a machine that lacks a
# package: without sudo it names the packages and the administrator's
# command and ends with status 1; with a sudo that refuses, the password is
# asked for once and the same is said; with a sudo that lets it, apt-get
# runs through sudo after that one question. The machine's own tools stand
# in stubs on a PATH of the test's own, so nothing is installed.
set -uo pipefail
src=$1
fail() { echo "bootstrap_test: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir -p "$bin"
for tool in bash grep cat; do ln -s "$(command -v $tool)" "$bin/$tool"; done
# Not root; the package make is missing, every other one is there.
printf '#!/bin/bash\necho 1000\n' >"$bin/id"
printf '#!/bin/bash\n[ "${@: -1}" = make ] || echo "install ok installed"\n' >"$bin/dpkg-query"
printf '#!/bin/bash\necho "apt-get $*" >>"%s/calls"\n' "$work" >"$bin/apt-get"
chmod +x "$bin"/*

# run: bootstrap's status, and what it said, with the stubs alone on PATH.
run() {
  : >"$work/calls"
  PATH=$bin bash "$src/tools/bootstrap.sh" run >"$work/out" 2>"$work/err" </dev/null
  echo $? >"$work/status"
}
said() { grep -qF -- "$1" "$work/err" || fail "$2: it does not say '$1': $(cat "$work/err")"; }

run
[ "$(cat "$work/status")" = 1 ] || fail "without sudo: status $(cat "$work/status"), not 1"
said "missing Debian packages: make" "without sudo"
said "apt-get update && apt-get install --no-install-recommends make" "without sudo"
[ ! -s "$work/calls" ] || fail "without sudo, apt-get ran: $(cat "$work/calls")"

# A sudo that refuses (a user not in sudoers): asked once.
printf '#!/bin/bash\necho "sudo $*" >>"%s/calls"\nexit 1\n' "$work" >"$bin/sudo"
chmod +x "$bin/sudo"
run
[ "$(cat "$work/status")" = 1 ] || fail "sudo refusing: status $(cat "$work/status"), not 1"
[ "$(cat "$work/calls")" = "sudo -v" ] || fail "sudo refusing: it was called as: $(cat "$work/calls")"
said "apt-get update && apt-get install --no-install-recommends make" "sudo refusing"

# A sudo that lets it: one question, then apt-get through sudo.
printf '#!/bin/bash\necho "sudo $*" >>"%s/calls"\n[ "$1" = -v ] || "$@"\n' "$work" >"$bin/sudo"
run
[ "$(cat "$work/status")" = 0 ] || fail "sudo letting it: status $(cat "$work/status"): $(cat "$work/err")"
[ "$(grep -c '^sudo -v$' "$work/calls")" = 1 ] || fail "sudo letting it: asked $(grep -c '^sudo -v$' "$work/calls") times"
grep -q '^sudo apt-get install .* make$' "$work/calls" || fail "sudo letting it: no apt-get install: $(cat "$work/calls")"
echo "bootstrap_test: without root the missing packages and the command are named; sudo asks once"
