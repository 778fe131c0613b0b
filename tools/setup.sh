#!/usr/bin/env bash
# Installs everything the builds and tests need on a Debian machine (run as root,
# or with sudo available). Safe to run again: it skips what is already there.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

pkgs=(cmake ninja-build googletest g++-multilib g++-mingw-w64-i686 mingw-w64-tools
      wine wine32:i386 xvfb xauth x11-utils imagemagick libgl1-mesa-dri:i386 libglx-mesa0:i386 libgl1:i386
      valgrind fonts-wine fonts-liberation xdotool
      clang libclang-rt-14-dev llvm llvm-19 libsquish-dev libnvtt-bin zip unzip lld pkgconf python3)
for p in "${pkgs[@]}"; do have "$p" || need+=("$p"); done
[ ${#need[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
