#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Orvelline needs.
# Idempotent and non-interactive; safe to run again. clang and its OpenMP
# runtime serve the thread-sanitizer build of the tile render; clang-format keeps
# the layout of the sources alike. GIMP (its gimp-console-2.10 runs headless) and
# its plug-in headers serve the GIMP plug-in and its batch test; gdb watches
# that a run without dialog builds no widget. The packaging tools build the
# .deb and check it, its man pages, its desktop entry and its completion.
# luminance-hdr's command-line merge is what bench/merge_bench compares
# `orvelline --merge` with. The free ICC profiles give bench/colour-twins.sh
# pictures in other colour spaces, made by other programs.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libfltk1.3-dev libx11-dev
  liblcms2-dev
  libfreetype-dev
  libvigraimpex-dev libopenexr-dev libtiff-dev libpng-dev libjpeg-dev
  libboost-dev
  nlohmann-json3-dev
  libsigc++-2.0-dev
  gettext
  fonts-liberation
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps imagemagick
  libopenimageio-dev openimageio-tools
  ccache
  gdb
  clang-14 libomp-14-dev clang-format-14
  gimp libgimp2.0-dev
  dpkg-dev fakeroot lintian desktop-file-utils man-db bash-completion
  luminance-hdr
  icc-profiles-free
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
