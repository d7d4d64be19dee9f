#!/usr/bin/env bash
# Configures and builds one flavour of the tree.
#   scripts/build.sh [release|asan|tsan|fuzz] [targets...]
# Build folders: build/ (release), build-asan/, build-tsan/, build-fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
shift || true
jobs=$(nproc)

case "$flavour" in
  release) dir=$root/build; args=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    dir=$root/build-asan; args=(-DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON) ;;
  # The thread sanitizer needs an OpenMP runtime it can see through: clang's.
  tsan)    dir=$root/build-tsan; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_TSAN=ON
                                       -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
  # libFuzzer comes with clang; the whole tree gets its coverage and the sanitizers.
  fuzz)    dir=$root/build-fuzz; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_FUZZ=ON
                                       -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
  *) echo "usage: $0 [release|asan|tsan|fuzz] [targets...]" >&2; exit 2 ;;
esac

# ccache shares objects between checkouts of the tree (paths relative to the parent folder).
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")}
  args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" "${args[@]}" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$dir" -j"$jobs" --target "$@"
else
  cmake --build "$dir" -j"$jobs"
fi
