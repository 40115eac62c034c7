#!/bin/sh
# Builds every test (window tests and acceptance scripts included) with
# AddressSanitizer and UndefinedBehaviorSanitizer in a Debug build under
# build-asan and runs them; any finding fails its test.
set -eu
. "$(dirname "$0")/deps.sh"
korvant_deps
build="$KORVANT_ROOT/build-asan"
cmake -S "$KORVANT_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKORVANT_WERROR=ON -DKORVANT_SANITIZE=ON
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
