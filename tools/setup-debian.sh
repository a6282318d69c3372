#!/bin/sh
# Installs the Debian packages Dovrin needs to build, run and test, but only
# those that are missing. Runs apt-get through sudo when not root.
set -e
PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libsdl1.2-compat-dev libgl-dev libgl1-mesa-dri zlib1g-dev libpng-dev libreadline-dev
  libminizip-dev libgtest-dev googletest
  binutils-m68k-linux-gnu gcc-m68k-linux-gnu qemu-user xvfb libx11-dev libxtst-dev mtools dosfstools gzip zip a56 ffmpeg"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
