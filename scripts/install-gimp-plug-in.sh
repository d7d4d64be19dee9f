#!/usr/bin/env bash
# Installs the GIMP plug-in for the current user: the plug-in program, the
# filter library and its share/ folder (translations, documentation) go into
# GIMP's per-user plug-in folder, ~/.config/GIMP/2.10/plug-ins/orvelline/ ($GIMP2_DIRECTORY/plug-ins/orvelline/
# when GIMP2_DIRECTORY is set). Restart GIMP afterwards.
#   scripts/install-gimp-plug-in.sh [BUILD_DIR]   (default: build/, built first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [ $# -eq 0 ]; then
  "$root/scripts/build.sh" release orvgimp
fi
program=$build/gimp-plug-in/orvelline/orvelline
library=$build/lib/liborvplugin.so
for f in "$program" "$library"; do
  [ -f "$f" ] || { echo "install-gimp-plug-in: $f is missing (is libgimp2.0-dev installed and the tree built?)" >&2; exit 1; }
done
target=${GIMP2_DIRECTORY:-$HOME/.config/GIMP/2.10}/plug-ins/orvelline
mkdir -p "$target"
# Copied under temporary names and renamed, so a running GIMP never starts a half-written file.
for f in "$program" "$library"; do
  cp "$f" "$target/.$(basename "$f").new"
  mv -f "$target/.$(basename "$f").new" "$target/$(basename "$f")"
done
# The catalogues and the documentation the dialog's "Learn More" opens, beside the library.
share=$build/share
if [ -d "$share/doc/orvelline" ]; then
  rm -rf "$target/.share.new"
  cp -r "$share" "$target/.share.new"
  rm -rf "$target/share"
  mv "$target/.share.new" "$target/share"
fi
echo "installed into $target"
