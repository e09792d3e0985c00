#!/usr/bin/env bash
# Configures (once) and builds quelto into build/. Extra arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout, so another checkout of the same sources hits the same cache entries.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build build
