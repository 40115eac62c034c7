#!/bin/sh
# Measures korvant's start-up and the cost of one step:
#   bench/startup.sh [RUNS]        (default 21)
# Installs what is missing, builds (in build/, or in $KORVANT_BUILD), starts its
# own virtual X server and runs korvant and the reference programs RUNS times
# each, interleaved, then korvant's start-up phase by phase and the step
# benchmark. Figures are medians; ratios are to the single-window program.
set -eu
. "$(dirname "$0")/../scripts/deps.sh"
runs=${1:-21}
build=${KORVANT_BUILD:-$KORVANT_ROOT/build}

korvant_deps xvfb libx11-dev libbenchmark-dev
cmake -S "$KORVANT_ROOT" -B "$build" -DKORVANT_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target korvant korvant-all-first korvant-phases korvant-maptime \
    reference-single reference-six korvant-step-bench >/dev/null
bench="$build/bench"

work=$(mktemp -d)
xvfb=""
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A virtual X server of our own, on the first free display number; -noreset
# keeps it from restarting (and refusing connections) as each program leaves.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || { echo "startup.sh: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
display=":$(cat "$work/display")"
mkdir -m 700 "$work/runtime"

# Each program starts with the same small environment: no desktop, no session
# bus, Russian settings as the program's users have them.
run() { # NAME [VAR=VALUE...] -- PROGRAM [ARGS...]
    name=$1
    shift
    vars=""
    while [ "$1" != "--" ]; do vars="$vars $1"; shift; done
    shift
    # shellcheck disable=SC2086
    if ! env -i PATH="$PATH" HOME="$HOME" DISPLAY="$display" XDG_RUNTIME_DIR="$work/runtime" \
        LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 $vars \
        "$bench/korvant-maptime" --settle 300 "$@" >>"$work/$name" 2>"$work/stderr"; then
        echo "startup.sh: measuring $* failed:" >&2
        cat "$work/stderr" >&2
        kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb has ended:" >&2; cat "$work/xvfb.log" >&2; }
        exit 1
    fi
}

gtk_theme=$(find /usr/lib -path '*qt6/plugins/platformthemes/libqgtk3.so' 2>/dev/null | head -n 1)
round() {
    run single -- "$bench/reference-single"
    run single-text -- "$bench/reference-single" --text
    run six -- "$bench/reference-six"
    run korvant -- "$build/korvant"
    run all-first -- "$bench/korvant-all-first"
    if [ -n "$gtk_theme" ]; then
        run gtk-single XDG_CURRENT_DESKTOP=GNOME -- "$bench/reference-single"
        run gtk-korvant XDG_CURRENT_DESKTOP=GNOME -- "$build/korvant"
    fi
}

build_type=$(grep -s '^CMAKE_BUILD_TYPE:' "$build/CMakeCache.txt" | cut -d= -f2)
echo "Start-up to the first mapped window, $runs runs each (${build_type:-RelWithDebInfo} build)"
round # warm the caches; not counted
rm -f "$work"/single* "$work"/six "$work"/korvant "$work"/all-first "$work"/gtk-*
for _ in $(seq "$runs"); do round; done

median() { # FILE COLUMN
    sort -g -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
report() { # NAME LABEL REFERENCE
    [ -s "$work/$1" ] || return 0
    t=$(median "$work/$1" 1)
    m=$(median "$work/$1" 2)
    p=$(median "$work/$1" 3)
    rt=$(median "$work/$3" 1)
    rm_=$(median "$work/$3" 2)
    awk -v l="$2" -v t="$t" -v m="$m" -v p="$p" -v rt="$rt" -v rm="$rm_" 'BEGIN {
        printf "  %-44s %7.1f ms %5.2fx %8.1f MiB %5.2fx %8.1f MiB\n", l, t * 1000, t / rt, m / 1024, m / rm, p / 1024 }'
}
printf "  %-44s %10s %6s %12s %6s %12s\n" "" "to map" "ratio" "RSS at map" "ratio" "peak RSS"
report single "one empty window (reference-single)" single
report single-text "  with a line of text and a button" single
report six "six windows, five pictures (reference-six)" single
report korvant "korvant" single
report all-first "korvant, all windows before the first" single
if [ -n "$gtk_theme" ]; then
    echo "With the GTK platform theme, as on a GNOME desktop (XDG_CURRENT_DESKTOP=GNOME):"
    report gtk-single "one empty window (reference-single)" gtk-single
    report gtk-korvant "korvant" gtk-single
fi

echo
echo "korvant's start-up phase by phase, $runs runs, medians (ms, RSS after the phase in MiB):"
for i in $(seq "$runs"); do
    run phases-map -- "$bench/korvant-phases" "$work/phases.$i"
done
for phase in $(cut -d' ' -f1 "$work/phases.1"); do
    grep -h "^$phase " "$work"/phases.* >"$work/phase"
    awk -v n="$phase" -v t="$(median "$work/phase" 2)" -v m="$(median "$work/phase" 3)" \
        'BEGIN { printf "  %-32s %7.1f ms %8.1f MiB\n", n, t, m / 1024 }'
done

echo
echo "The cost of one step (Google Benchmark; items_per_second counts entries or results):"
env LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 "$bench/korvant-step-bench" --benchmark_min_time=0.5 2>/dev/null
