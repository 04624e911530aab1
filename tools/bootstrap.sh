#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks for one
# purpose, and does nothing when everything is present:
#
#   bootstrap.sh run       building and running the program (the default)
#   (several purposes at once: what they need, in one apt-get install)
#   bootstrap.sh package   also what makes the Debian package
#   bootstrap.sh test      also the tests, the benchmarks and their table, the window tests
#                          and the package's checks
#   bootstrap.sh fuzz      also clang 14 and libFuzzer, for the fuzz build
#   bootstrap.sh web       also the browser build and its tests: emscripten,
#                          chromium, brotli, and Node.js with npm unless a node is
#                          already on PATH
#   bootstrap.sh arm64     the cross build for 64-bit ARM and its tests: the
#                          arm64 architecture added to dpkg, its compilers and
#                          libraries, qemu's user emulation registered with
#                          the kernel (binfmt_misc) so that the tests run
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
arm64_packages=(g++-aarch64-linux-gnu qemu-user-static binfmt-support
                libpng-dev:arm64 zlib1g-dev:arm64 libsdl2-dev:arm64
                libgtest-dev:arm64 libgmock-dev:arm64 libbenchmark-dev:arm64)
web_packages=(emscripten chromium brotli)
command -v node >/dev/null || web_packages+=(nodejs)
command -v npm >/dev/null || web_packages+=(npm)
# One purpose or several (bootstrap.sh web fuzz arm64): what they need is
# installed in one go.
packages=()
arm64=no
for purpose in "${@:-run}"; do
  case "$purpose" in
    run) packages+=("${run_packages[@]}") ;;
    package) packages+=("${run_packages[@]}" "${package_packages[@]}") ;;
    test) packages+=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
    fuzz) packages+=("${run_packages[@]}" "${fuzz_packages[@]}") ;;
    web) packages+=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}"
                    "${web_packages[@]}") ;;
    arm64) packages+=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}"
                      "${arm64_packages[@]}")
           arm64=yes ;;
    *) echo "usage: bootstrap.sh [run|package|test|fuzz|web|arm64]..." >&2; exit 2 ;;
  esac
done
# as_root COMMAND...: as root, through sudo where this user is not.
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
# qemu's user emulation registered with the kernel, so that an aarch64
# program (a test, the resource compiler) runs when it is started.
emulation() {
  [ -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ] && grep -q '^enabled' /proc/sys/fs/binfmt_misc/qemu-aarch64 && return 0
  [ -e /proc/sys/fs/binfmt_misc/register ] ||
    as_root mount binfmt_misc -t binfmt_misc /proc/sys/fs/binfmt_misc ||
    { echo "bootstrap: cannot mount binfmt_misc; aarch64 programs cannot be started" >&2; return 1; }
  as_root update-binfmts --enable qemu-aarch64 ||
    { echo "bootstrap: cannot register qemu-aarch64 with binfmt_misc" >&2; return 1; }
}
if [ $arm64 = yes ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  as_root dpkg --add-architecture arm64 || { echo "bootstrap: cannot add the arm64 architecture to dpkg" >&2; exit 1; }
fi
missing=()
declare -A seen=()
for p in "${packages[@]}"; do
  [ -z "${seen[$p]:-}" ] || continue
  seen[$p]=1
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  [ $arm64 = no ] || emulation || exit 1
  exit 0
fi
# What an administrator runs where this user may not install packages.
admin_command="apt-get update && apt-get install --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
  echo "bootstrap: missing Debian packages: ${missing[*]}" >&2
  echo "bootstrap: there is no sudo here; an administrator installs them, as root, with:" >&2
  echo "  $admin_command" >&2
  exit 1
elif [ "$(id -u)" -ne 0 ]; then
  # The password is asked for once, here; the two apt-get calls below use
  # what sudo remembers of it.
  echo "bootstrap: installing ${missing[*]} needs root: sudo asks for your password" >&2
  if ! sudo -v; then
    echo "bootstrap: sudo refused; an administrator installs the missing packages, as root, with:" >&2
    echo "  $admin_command" >&2
    exit 1
  fi
fi
echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -qq || echo "bootstrap: apt-get update failed; installing from the lists there are" >&2
if ! as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  for p in "${missing[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      echo "bootstrap: could not install the Debian package '$p'" >&2
  done
  exit 1
fi
[ $arm64 = no ] || emulation || exit 1
