#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks for one
# purpose, and does nothing when everything is present:
#
#   bootstrap.sh run       building and running the program (the default)
#   bootstrap.sh package   also what makes the Debian package
#   bootstrap.sh test      also the tests, the benchmarks and their table, the window tests
#                          and the package's checks
#   bootstrap.sh fuzz      also clang 14 and libFuzzer, for the fuzz build
#   bootstrap.sh web       also the browser build and its tests: emscripten,
#                          chromium, and Node.js with npm unless a node is
#                          already on PATH
#
# As root it runs apt-get itself; as another user through sudo, which asks
# for the password once. Without sudo, or when sudo refuses, it names the
# missing packages and the command an administrator runs, and ends with
# status 1.
set -u
run_packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev console-setup-linux)
package_packages=(dpkg-dev file)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev
               xvfb xauth xdotool x11-utils imagemagick jq strace
               lintian appstream)
fuzz_packages=(clang-14 libclang-rt-14-dev)
web_packages=(emscripten chromium)
command -v node >/dev/null || web_packages+=(nodejs)
command -v npm >/dev/null || web_packages+=(npm)
case "${1:-run}" in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  fuzz) packages=("${run_packages[@]}" "${fuzz_packages[@]}") ;;
  web) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}"
                 "${web_packages[@]}") ;;
  *) echo "usage: bootstrap.sh [run|package|test|fuzz|web]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# What an administrator runs where this user may not install packages.
admin_command="apt-get update && apt-get install --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif ! command -v sudo >/dev/null; then
  echo "bootstrap: missing Debian packages: ${missing[*]}" >&2
  echo "bootstrap: there is no sudo here; an administrator installs them, as root, with:" >&2
  echo "  $admin_command" >&2
  exit 1
else
  # The password is asked for once, here; the two apt-get calls below use
  # what sudo remembers of it.
  echo "bootstrap: installing ${missing[*]} needs root: sudo asks for your password" >&2
  if ! sudo -v; then
    echo "bootstrap: sudo refused; an administrator installs the missing packages, as root, with:" >&2
    echo "  $admin_command" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq || echo "bootstrap: apt-get update failed; installing from the lists there are" >&2
if ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  for p in "${missing[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      echo "bootstrap: could not install the Debian package '$p'" >&2
  done
  exit 1
fi
