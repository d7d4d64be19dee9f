#!/usr/bin/env bash
# The memory a run is estimated to need beside the peak /usr/bin/time -v
# measures, for half-float RGBA OpenEXR pictures of 24 MP (6312 × 3806) and
# 101 MP (13000 × 7801) made with oiiotool from ../shared/testdata/exr/MtTamWest.exr,
# to PNG, TIFF and OpenEXR. The estimate is read from the refusal under a 1 MiB budget.
#
# usage: bench/memory-estimate.sh [ORVELLINE]   (default build/bin/orvelline)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shared=${ORV_SHARED:-$here/../../shared}
program=${1:-build/bin/orvelline}
work=${TMPDIR:-/tmp}/orv-memory-estimate
mkdir -p "$work/home"
sizes=("24mp|6312x3806" "101mp|13000x7801")
for entry in "${sizes[@]}"; do
  IFS='|' read -r name size <<<"$entry"
  [ -s "$work/$name.exr" ] ||
    oiiotool "$shared/testdata/exr/MtTamWest.exr" --resize "$size" -d half --compression zip -o "$work/$name.exr"
done
run() { env -u DISPLAY HOME="$work/home" "$program" -q "$@"; }
printf '%-6s %-4s %10s %12s %6s\n' picture out estimate peak ratio
for entry in "${sizes[@]}"; do
  IFS='|' read -r name _ <<<"$entry"
  for ext in png tif exr; do
    estimate=$({ run --memory-budget 1M "$work/$name.exr" "$work/out.$ext" 2>&1 || true; } | sed -n 's/.* needs \(.*\), more than.*/\1/p')
    peak=$(env -u DISPLAY HOME="$work/home" /usr/bin/time -v "$program" -q "$work/$name.exr" "$work/out.$ext" 2>&1 |
      awk '/Maximum resident/ {print $6}')
    rm -f "$work/out.$ext"
    awk -v n="$name" -v e="$ext" -v est="$estimate" -v p="$peak" 'BEGIN {
      split(est, a, " "); bytes = a[1] * (a[2] == "GiB" ? 1073741824 : a[2] == "MiB" ? 1048576 : 1024)
      printf "%-6s %-4s %10s %8.0f MiB %6.2f\n", n, e, est, p / 1024, bytes / (p * 1024) }'
  done
done
