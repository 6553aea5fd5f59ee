#!/usr/bin/env bash
# Installs, on Debian 12, the packages of the named sets that are missing:
#   run     building the launcher and running it (the default)
#   test    the tests: X server, window manager, input, screenshots, GoogleTest
#   ci      CI's extra steps: clang and its sanitizer runtime (sanitizer build,
#           fuzzer) and valgrind
#   bench   the benchmarks: the probe's X libraries and the programs compared
#   fresh   the host's side of scripts/fresh-system.sh: mmdebstrap, and the X
#           server, window manager and tools that show and check the launcher
# Each set includes the ones it needs (test and bench include run, ci includes
# test; fresh builds nothing here and needs none). The test set also generates
# the locales the tests use.
#   bash scripts/install-deps.sh test
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

RUN=(build-essential cmake pkg-config libwxgtk3.2-dev fonts-dejavu-core)
TEST=(libgtest-dev xvfb xauth xdotool x11-utils x11-apps openbox wmctrl imagemagick
  locales python3 python3-pil util-linux)
CI_EXTRA=(clang libclang-rt-14-dev valgrind)
BENCH=(xvfb openbox x11-utils python3 libx11-dev libxtst-dev jgmenu rofi 9menu)
FRESH=(mmdebstrap debian-archive-keyring git util-linux xvfb openbox wmctrl xdotool x11-utils
  imagemagick)

[ "$#" -gt 0 ] || set -- run
pkgs=() locales=0
for set in "$@"; do
  case "$set" in
    run) pkgs+=("${RUN[@]}") ;;
    test) pkgs+=("${RUN[@]}" "${TEST[@]}") locales=1 ;;
    ci) pkgs+=("${RUN[@]}" "${TEST[@]}" "${CI_EXTRA[@]}") locales=1 ;;
    bench) pkgs+=("${RUN[@]}" "${BENCH[@]}") ;;
    fresh) pkgs+=("${FRESH[@]}") ;;
    *) echo "install-deps.sh: unknown set '$set' (run, test, ci, bench, fresh)" >&2; exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${pkgs[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Locales used by the tests.
if [ "$locales" = 1 ]; then
  for l in de_DE en_US fr_FR; do
    locale -a 2>/dev/null | grep -qx "$l.utf8" || $SUDO localedef -i "$l" -f UTF-8 "$l.UTF-8" || true
  done
fi
