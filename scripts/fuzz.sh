#!/usr/bin/env bash
# Fuzzes the host's input path for a bounded time:
#   scripts/fuzz.sh [SECONDS]   (default 60; builds build-fuzz/ when needed)
# Seeds: small pictures of every kind made here, plus ../shared/testdata/damaged
# when present. Each input must end within 25 s and 2.5 GB, the guarantee the
# program gives for damaged files. Findings are written to build-fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/build.sh" fuzz fuzz_image_input orvplugin >/dev/null

work=$root/build-fuzz/fuzz
seeds=$work/seeds
mkdir -p "$seeds" "$work/corpus" "$root/build-fuzz/findings"
if [ -z "$(ls -A "$seeds")" ]; then
  (
    cd "$seeds"
    oiiotool --pattern checker:width=4:height=4 12x8 3 -d uint8 -o rgb8.png
    oiiotool rgb8.png -d uint16 -o rgb16.png
    convert rgb8.png -interlace PNG interlaced.png
    convert rgb8.png -interlace Plane -define tiff:planar-configuration=separate planar.tif
    convert rgb8.png -type Palette palette.tif
    convert rgb8.png -colorspace CMYK cmyk.tif
    convert rgb8.png -colorspace CMYK cmyk.jpg
    convert rgb8.png -monochrome bitmap.pbm
    convert rgb8.png -depth 16 deep.ppm
    convert rgb8.png -alpha set -channel A -fx 'i/w' +channel PNG32:alpha.png
    convert rgb8.png -define quantum:format=floating-point -depth 16 half.tif 2>/dev/null || true
    oiiotool rgb8.png -d half -o half.exr
    oiiotool rgb8.png -d float --chnames diffuse.R,diffuse.G,diffuse.B -o layers.exr
    oiiotool rgb8.png -d float -o rgb.hdr
  )
fi
dirs=("$seeds")
[ -d "$root/../shared/testdata/damaged" ] && dirs+=("$root/../shared/testdata/damaged")

cd "$root/build-fuzz/findings"
ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$root/build-fuzz/bin/fuzz_image_input" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
  -malloc_limit_mb=65536 -max_len=65536 -print_final_stats=1 "$work/corpus" "${dirs[@]}"
