#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and test.
# Safe to run again: apt-get is only called when something is missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang-format
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libdeflate-dev
  libcurl4-openssl-dev libpng-dev libjpeg-dev libpugixml-dev openssl
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  fonts-nanum fonts-nanum-extra fonts-dejavu-core fonts-lobster fonts-roboto-slab
  xdg-utils desktop-file-utils appstream
  xvfb
  # The browser build (scripts/web.sh): the compiler, the dependencies' sources, the page's
  # packing tools and the browser its test plays in.
  emscripten binaryen node-acorn nodejs dpkg-dev
  fonttools webp pngquant
  chromium
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
