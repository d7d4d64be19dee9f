#!/usr/bin/env bash
# A batch run against separate runs of the same files: 20 inputs tone-mapped to
# PNG once as `orvelline -o FOLDER IN...` and once as one `orvelline IN OUT` per
# file, alternately for a number of rounds; prints each round's wall time and
# the median per file of each way.
#   bench/batch-vs-separate.sh [-n ROUNDS] [-f FILES] [PROGRAM]   (default: 3 rounds, 20 files, build/bin/orvelline)
# The inputs are the OpenEXR pictures of ../shared/testdata/exr taken in turn,
# or the sample scene written as OpenEXR where those are absent.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=3
count=20
while getopts "n:f:" option; do
  case $option in
    n) rounds=$OPTARG ;;
    f) count=$OPTARG ;;
    *) echo "usage: $0 [-n ROUNDS] [-f FILES] [PROGRAM]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
program=$(realpath "${1:-$root/build/bin/orvelline}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
mapfile -t pictures < <(find "$root/../shared/testdata/exr" -maxdepth 1 -name '*.exr' 2>/dev/null | sort)
if [ ${#pictures[@]} -eq 0 ]; then
  "$program" -q --sample "$work/sample.exr"
  pictures=("$work/sample.exr")
fi
inputs=()
for ((i = 0; i < count; ++i)); do
  ln -s "${pictures[i % ${#pictures[@]}]}" "$work/in/$(printf 'p%02d' "$i").exr"
  inputs+=("$work/in/$(printf 'p%02d' "$i").exr")
done
echo "$count inputs from ${#pictures[@]} picture(s): $(for p in "${pictures[@]}"; do basename "$p"; done | tr '\n' ' ')"

now() { date +%s.%N; }
batch_times=()
separate_times=()
for ((r = 1; r <= rounds; ++r)); do
  rm -rf "$work/out" && mkdir "$work/out"
  start=$(now)
  "$program" -q -o "$work/out" "${inputs[@]}" 2>/dev/null
  batch=$(echo "$(now) - $start" | bc)
  rm -rf "$work/out" && mkdir "$work/out"
  start=$(now)
  for input in "${inputs[@]}"; do
    "$program" -q "$input" "$work/out/$(basename "$input" .exr).png" 2>/dev/null
  done
  separate=$(echo "$(now) - $start" | bc)
  printf 'round %d: batch %.2f s, separate runs %.2f s\n' "$r" "$batch" "$separate"
  batch_times+=("$batch")
  separate_times+=("$separate")
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
printf 'median per file: batch %.3f s, separate runs %.3f s\n' \
  "$(echo "$(median "${batch_times[@]}") / $count" | bc -l)" "$(echo "$(median "${separate_times[@]}") / $count" | bc -l)"
