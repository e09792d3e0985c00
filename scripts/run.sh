#!/usr/bin/env bash
# Sets up the machine, builds, and runs quelto on the document given as the first argument.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The build's progress goes to standard error: standard output is the program's own.
bash scripts/build.sh >&2
exec build/src/quelto "$@"
