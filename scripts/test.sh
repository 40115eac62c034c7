#!/bin/sh
# Installs what is missing, builds Korvant with warnings as errors and runs
# every test: unit tables, window tests and the acceptance scripts.
set -eu
. "$(dirname "$0")/deps.sh"
korvant_deps
korvant_build -DKORVANT_WERROR=ON
cd "$KORVANT_ROOT/build"
ctest --output-on-failure -j"$(nproc)" "$@"
