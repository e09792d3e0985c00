#!/usr/bin/env bash
# Sets up the machine, builds, and runs quelto on the document given as the first argument.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Only the program: it carries its page assets in itself and starts no other built program. The
# build's progress goes to standard error: standard output is the program's own.
bash scripts/build.sh quelto >&2
exec build/src/quelto "$@"
