#!/usr/bin/env bash
# `orvelline --merge` beside luminance-hdr-cli's merge, on hand-held JPEG brackets
# (five frames 2 stops apart, EXIF included) that merge_bench makes from HDR
# photographs with the tests' camera, so the true scene is known.
#
# usage: bench/merge-vs-peer.sh [-n RUNS] [BUILD]     (BUILD: default build/, configured with
#                                                      -DORV_BUILD_BENCH=ON; merge_bench built)
# 1. Accuracy: RMS of the log2 luminance error in stops on brackets made from
#    MtTamWest.exr and Desk.exr, ours against the peer's best response setting.
# 2. Speed and memory on five 24 MP brackets (6312 x 3806, MtTamWest upscaled):
#    orvelline's merge and tone-map into a PNG against the peer's merge alone
#    into an EXR; alternating runs, median wall time and peak RSS of RUNS (3).
set -euo pipefail
runs=3
[ "${1:-}" = "-n" ] && { runs=$2; shift 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
orv=$build/bin/orvelline
bench=$build/bin/merge_bench
data=$root/../shared/testdata/exr
work=${TMPDIR:-/tmp}/orv-merge-vs-peer
mkdir -p "$work/home"
command -v luminance-hdr-cli >/dev/null || { echo "luminance-hdr-cli missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
peer() { HOME="$work/home" luminance-hdr-cli "$@" >/dev/null 2>&1; }

echo "== accuracy: RMS of log2 luminance error (stops), well-exposed pixels, global scale removed"
for scene in MtTamWest Desk; do
  d=$work/$scene
  [ -s "$d/bracket_4.jpg" ] || "$bench" make "$data/$scene.exr" "$d" >/dev/null
  env -u DISPLAY HOME="$work/home" "$orv" -q --merge "$d"/bracket_{0,1,2,3,4}.jpg -o "$d/orv.png" --save-hdr "$d/orv.exr"
  echo "$scene orvelline: $("$bench" score "$d/truth.exr" "$d/orv.exr")"
  best=""
  for curve in linear gamma srgb; do
    for align in "" "-a MTB"; do
      rm -f "$d/peer.exr"
      peer $align --hdrModel debevec --hdrResponseCurve $curve -s "$d/peer.exr" "$d"/bracket_{0,1,2,3,4}.jpg || continue
      score=$("$bench" score "$d/truth.exr" "$d/peer.exr" | cut -d' ' -f1)
      echo "$scene luminance-hdr debevec $curve ${align:-no alignment}: $score"
    done
  done
done

echo "== speed and memory: five 24 MP JPEG brackets"
d=$work/large
[ -s "$d/bracket_4.jpg" ] || "$bench" make "$data/MtTamWest.exr" "$d" 6312 >/dev/null
measure() { # measure OUTFILE command... -> appends "wall peakKiB" to OUTFILE
  local f=$1; shift
  /usr/bin/time -f '%e %M' -o "$f.one" "$@" >/dev/null 2>"$f.err" || { echo "failed: $*" >&2; cat "$f.err" >&2; exit 1; }
  cat "$f.one" >> "$f"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
rm -f "$work/orv.t" "$work/peer.t"
for _ in $(seq "$runs"); do
  measure "$work/orv.t" env -u DISPLAY HOME="$work/home" "$orv" -q --merge "$d"/bracket_{0,1,2,3,4}.jpg -o "$d/orv.png"
  measure "$work/peer.t" env HOME="$work/home" luminance-hdr-cli --hdrModel debevec --hdrResponseCurve gamma \
    -s "$d/peer.exr" "$d"/bracket_{0,1,2,3,4}.jpg
done
ow=$(cut -d' ' -f1 "$work/orv.t" | median); pw=$(cut -d' ' -f1 "$work/peer.t" | median)
om=$(cut -d' ' -f2 "$work/orv.t" | median); pm=$(cut -d' ' -f2 "$work/peer.t" | median)
awk -v ow="$ow" -v pw="$pw" -v om="$om" -v pm="$pm" 'BEGIN {
  printf "orvelline --merge + tone-map to PNG: %.2f s, %.0f MiB peak\n", ow, om / 1024
  printf "luminance-hdr-cli merge to EXR:      %.2f s, %.0f MiB peak\n", pw, pm / 1024
  printf "ratio orvelline / peer:              %.2f x wall, %.2f x peak\n", ow / pw, om / pm }'
