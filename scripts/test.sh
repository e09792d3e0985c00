#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (unit, integration, conformance, browser).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
