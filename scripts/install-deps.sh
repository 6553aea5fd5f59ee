#!/usr/bin/env bash
# Installs what building, running and testing the launcher need on Debian 12.
# Only missing packages are installed; locales the tests use are generated.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PKGS=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev libgtest-dev
  xvfb xauth xdotool x11-utils x11-apps openbox wmctrl
  imagemagick fonts-dejavu-core locales
  python3 python3-pil
  util-linux
  clang libclang-rt-14-dev valgrind
)
if [ "${WITH_BENCH:-0}" = 1 ]; then
  PKGS+=(libx11-dev libxtst-dev jgmenu rofi 9menu)
fi

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Locales used by the tests.
need_gen=0
for l in de_DE.UTF-8 en_US.UTF-8 fr_FR.UTF-8; do
  norm=$(echo "$l" | sed 's/UTF-8/utf8/')
  locale -a 2>/dev/null | grep -qx "$norm" || need_gen=1
done
if [ "$need_gen" = 1 ]; then
  for l in de_DE en_US fr_FR; do
    $SUDO localedef -i "$l" -f UTF-8 "$l.UTF-8" || true
  done
fi
