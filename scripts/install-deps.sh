#!/usr/bin/env bash
# Installs the Debian packages the build, the viewer and the tests need
# (DCMTK's tools and pydicom's files for the real-file table of the tests;
# SDL2 for the viewer's window, Xvfb and xdotool for its test; Doxygen and
# the Debian package tools for the package check).
# Skips apt-get when everything is already there.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config git
  zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  libdcmtk-dev libcairo2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libxpm-dev libemf-dev libpng-dev libemf2svg-dev librsvg2-dev
  libsdl2-dev xvfb xdotool
  dcmtk python3-pydicom dicom3tools
  doxygen dpkg-dev file
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
