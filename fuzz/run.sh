#!/bin/sh
# Builds the fuzz targets with clang into build-fuzz and runs each one for a
# bounded time on its kept corpus. Inputs the run finds go to
# build-fuzz/corpus/<target>; with --keep, those that add coverage are merged
# into fuzz/corpus/<target> (to be committed). A fault stops the script and
# leaves the input at build-fuzz/crash-<target>-*.
#   fuzz/run.sh [--keep] [SECONDS_PER_TARGET]   (default 30)
set -eu
. "$(dirname "$0")/../scripts/deps.sh"
keep=no
if [ "${1:-}" = --keep ]; then
    keep=yes
    shift
fi
seconds=${1:-30}

korvant_deps clang libclang-rt-14-dev
build="$KORVANT_ROOT/build-fuzz"
CXX=clang++ cmake -S "$KORVANT_ROOT" -B "$build" -DKORVANT_FUZZ=ON -DBUILD_TESTING=OFF -DKORVANT_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_number_entry fuzz_result_display fuzz_designfile fuzz_waves \
    fuzz_runner_streams

export UBSAN_OPTIONS=print_stacktrace=1
for target in number_entry result_display designfile waves runner_streams; do
    kept="$KORVANT_ROOT/fuzz/corpus/$target"
    found="$build/corpus/$target"
    log="$build/$target.log"
    mkdir -p "$found"
    if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
            -artifact_prefix="$build/crash-$target-" "$found" "$kept" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzz_$target: fault found; the input is in $build/crash-$target-*" >&2
        exit 1
    fi
    echo "fuzz_$target: $(grep -a '^Done' "$log")"
    if [ "$keep" = yes ]; then
        "$build/fuzz/fuzz_$target" -merge=1 "$kept" "$found" >>"$log" 2>&1
        echo "fuzz_$target: $(ls "$kept" | wc -l) inputs kept"
    fi
done
