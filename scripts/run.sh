#!/bin/sh
# Installs what is missing, builds Korvant and starts it.
set -eu
. "$(dirname "$0")/deps.sh"
korvant_deps
korvant_build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "korvant: built at build/korvant, but there is no display to show it on." >&2
    echo "Run it from a graphical desktop session, or under a virtual X server:" >&2
    echo "  sudo apt-get install xvfb && xvfb-run build/korvant" >&2
    exit 1
fi
exec "$KORVANT_ROOT/build/korvant" "$@"
