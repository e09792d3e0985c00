#!/usr/bin/env bash
# Sets up the machine, builds, and runs quelto on the document given as the first argument.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh >/dev/null
exec build/src/quelto "$@"
