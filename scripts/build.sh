#!/usr/bin/env bash
# Configures (once) and builds into build/ the targets named as arguments, every target when none is
# named (the tests and the benchmarks too).
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout, so another checkout of the same sources hits the same cache entries.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build "${targets[@]}"
