#!/bin/sh
# Re-makes the README's screenshots from the real program on a virtual X server:
# docs/main-window.png, then a click on the first circuit's button and
# docs/astable-window.png. Usage: scripts/screenshots.sh [BUILD_DIR]
# (default build/, built first). Installs xvfb, xdotool and ImageMagick when missing.
set -eu
. "$(dirname "$0")/deps.sh"
korvant_deps xvfb xauth xdotool x11-utils imagemagick
build=${1:-$KORVANT_ROOT/build}
cmake -S "$KORVANT_ROOT" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target korvant >/dev/null
docs="$KORVANT_ROOT/docs"

scratch=$(mktemp -d)
xvfb=""
korvant=""
cleanup() {
    [ -z "$korvant" ] || kill "$korvant" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# A free display number, written by Xvfb itself once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
[ -s "$scratch/display" ] || { cat "$scratch/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$scratch/display")"

# Russian settings, as the program's users have them.
LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 "$build/korvant" &
korvant=$!

# Waits for the window titled $1 to be mapped, settles, and saves it to $2.
shoot() {
    id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1)
    sleep 1 # let the first paint finish
    import -window "$id" "$scratch/shot.png"
    convert "$scratch/shot.png" -strip "$2"
    echo "$2: $(identify -format '%wx%h' "$2")"
}

shoot Korvant "$docs/main-window.png"
main=$id
# Button1 («Автоколебательный мультивибратор») sits at 40,96 and is 271x61.
xdotool mousemove --window "$main" 175 126 click 1
shoot "Автоколебательный мультивибратор" "$docs/astable-window.png"
