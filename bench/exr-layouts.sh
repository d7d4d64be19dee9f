#!/usr/bin/env bash
# Wall time of orvelline on the ~24 MP benchmark picture saved in the OpenEXR
# layouts renderers and compositing tools write, beside the plain scanline file,
# in alternating runs so that every layout sees the same machine load.
#
# usage: bench/exr-layouts.sh [-n ROUNDS] [ORVELLINE...]
#   ORVELLINE  the programs to time (default build/bin/orvelline); several are
#              timed in turn within each round (e.g. a build of main and this one)
#
# Layouts, made once under $TMPDIR/orv-exr-layouts with oiiotool from the
# picture ../shared/bench/make_large.cpp makes (RGB half, PIZ):
#   plain   the picture itself: one part of scanlines
#   tiled   --tile 64 64
#   mipmap  -otex (64 × 64 tiles with mip-maps)
#   2part   the picture and a copy as two parts (--siappend)
# Each run: orvelline -q --operator Receptor LAYOUT.exr out.png. Prints the
# median wall time of ROUNDS (3) per program and layout, its ratio to the
# plain file's, the median processor time (user + system: steadier than the
# wall on a shared machine) and its ratio, and the mean difference of its PNG
# from the plain file's (in steps of 255).
set -euo pipefail
rounds=3
[ "${1:-}" = "-n" ] && { rounds=$2; shift 2; }
here=$(cd "$(dirname "$0")" && pwd)
shared=${ORV_SHARED:-$here/../../shared}
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(build/bin/orvelline)
work=${TMPDIR:-/tmp}/orv-exr-layouts
mkdir -p "$work/home"
layouts=(plain tiled mipmap 2part)

if [ ! -s "$work/2part.exr" ]; then
  g++ -O2 -std=c++17 "$shared/bench/make_large.cpp" -o "$work/make_large" $(pkg-config --cflags --libs OpenEXR)
  "$work/make_large" "$shared/testdata/exr/MtTamWest.exr" "$work/plain.exr"
  oiiotool "$work/plain.exr" --tile 64 64 -o "$work/tiled.exr"
  oiiotool "$work/plain.exr" -otex "$work/mipmap.exr"
  oiiotool "$work/plain.exr" "$work/plain.exr" --siappend -o "$work/2part.exr"
fi

for round in $(seq "$rounds"); do
  for p in "${!programs[@]}"; do
    for layout in "${layouts[@]}"; do
      /usr/bin/time -f '%e %U %S' -a -o "$work/$p-$layout.times" env -u DISPLAY HOME="$work/home" \
        "${programs[$p]}" -q --operator Receptor "$work/$layout.exr" "$work/$p-$layout.png" >/dev/null
    done
  done
  echo "round $round of $rounds done" >&2
done

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for p in "${!programs[@]}"; do
  echo "${programs[$p]} ($rounds rounds, medians)"
  plain=$(cut -d' ' -f1 "$work/$p-plain.times" | median)
  plainCpu=$(awk '{print $2 + $3}' "$work/$p-plain.times" | median)
  for layout in "${layouts[@]}"; do
    wall=$(cut -d' ' -f1 "$work/$p-$layout.times" | median)
    cpu=$(awk '{print $2 + $3}' "$work/$p-$layout.times" | median)
    diff=$(oiiotool "$work/$p-plain.png" "$work/$p-$layout.png" --diff 2>&1 | awk '/Mean error/ {print $4 * 255}')
    awk -v l="$layout" -v w="$wall" -v p="$plain" -v c="$cpu" -v pc="$plainCpu" -v d="${diff:-0}" \
      'BEGIN { printf "  %-7s wall %6.2f s %5.2f × plain | processor %6.2f s %5.2f × plain | mean difference %.3f of 255\n",
               l, w, w / p, c, c / pc, d }'
  done
  rm -f "$work/$p-"*.times
done
