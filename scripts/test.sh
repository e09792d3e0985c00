#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (unit, integration, conformance, browser); then runs
# the unit and integration tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600

# The sanitizer leg: a build of its own with assertions on, at -O1 as the sanitizers advise, and
# line tables only (-g1): its reports need files and lines, not variables, and full debug
# information was a large part of its compile time. The browser tests stay on the build above.
if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELTO_SANITIZE=ON -DQUELTO_BENCH=OFF \
    -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1"
fi
cmake --build build-asan --target quelto_tests qolm_tests render_pipeline_fuzz
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 600 --label-exclude e2e
