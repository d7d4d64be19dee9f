#!/usr/bin/env bash
# Builds the Debian package orvelline_VERSION_ARCH.deb: the installed tree under
# /usr (stripped), its Depends computed by dpkg-shlibdeps from the shared
# libraries the programs, the plug-in and the file module load, then checked by
# lintian where it is installed (an error fails the script).
#   scripts/package.sh [--build-dir DIR] [--no-build] [--out DIR]
# Defaults: build/ (built first), the package written into the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
out=
make_build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$(cd "$2" && pwd); shift 2 ;;
    --no-build) make_build=0; shift ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--build-dir DIR] [--no-build] [--out DIR]" >&2; exit 2 ;;
  esac
done
out=$(mkdir -p "${out:-$build}" && cd "${out:-$build}" && pwd)
for tool in dpkg-deb dpkg-shlibdeps fakeroot; do
  command -v "$tool" >/dev/null || { echo "package: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
if [ "$make_build" = 1 ]; then
  # Every target whose files are installed.
  "$root/scripts/build.sh" release orvelline orvplugin orvgeneralfiles_module hostprobe translations manual_pages \
    $(grep -q '^GIMP_FOUND:INTERNAL=1' "$build/CMakeCache.txt" 2>/dev/null && echo orvgimp)
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/orvelline
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >/dev/null

# Debian's layout: links within /usr relative, libraries not executable, the
# documentation with its copyright and changelog.
find "$stage/usr/share/orvelline/fonts" -type l | while read -r link; do
  ln -sfn "$(realpath -m --relative-to="$(dirname "/${link#"$stage"/}")" "$(readlink "$link")")" "$link"
done
find "$stage/usr/lib/orvelline" -name '*.so' -exec chmod 0644 {} +
doc=$stage/usr/share/doc/orvelline
install -m 0644 "$root/data/package/copyright" "$doc/copyright"
gzip -9n -c "$root/data/package/changelog" >"$doc/changelog.gz"
chmod 0644 "$doc/changelog.gz"

# Depends from the libraries the ELF files need; the GIMP plug-in's only
# matter inside GIMP, which brings them, so they are suggested.
mkdir -p "$work/debian"
printf 'Source: orvelline\n\nPackage: orvelline\nArchitecture: any\n' >"$work/debian/control"
mapfile -t main < <(find "$stage/usr/bin" "$stage/usr/lib/orvelline" -type f)
gimp=$(find "$stage/usr/lib/gimp" -type f -name orvelline 2>/dev/null || true)
(cd "$work" && dpkg-shlibdeps -O --warnings=0 -e"${main[@]}" ${gimp:+-dSuggests -e"$gimp"} 2>/dev/null) >"$work/substvars"
depends=$(sed -n 's/^shlibs:Depends=//p' "$work/substvars")
suggests=$(sed -n 's/^shlibs:Suggests=//p' "$work/substvars")
# The font links of the dialog's graphs point into this package.
depends="$depends, fonts-liberation"

mkdir -p "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<EOF
Package: orvelline
Version: $version
Architecture: $arch
Maintainer: Orvelline developers <orvelline@example.org>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Suggests: ${suggests:+$suggests, }gimp, xdg-utils
Enhances: gimp
Section: graphics
Priority: optional
Description: tone mapper for high-dynamic-range photographs
 Orvelline maps high-dynamic-range photographs (OpenEXR, Radiance HDR,
 TIFF and more) to pictures a screen or a print can show, with three
 operators and a dialog whose preview follows every change.
 .
 The package holds the stand-alone program orvelline, which tone-maps
 single files or whole folders from the command line or in the dialog,
 the filter as a plug-in library, and a GIMP plug-in (Colors, Tone
 Mapping, Orvelline).
EOF
(cd "$stage" && find usr -type f -exec md5sum {} + | sort -k2) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb=$out/orvelline_${version}_${arch}.deb
fakeroot dpkg-deb -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" >&2
else
  echo "package: lintian is not installed; the package is unchecked" >&2
fi
