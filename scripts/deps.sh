#!/bin/sh
# Installs the Debian 12 packages Korvant needs to build, run and test, and the
# Russian locale the tests run under. Safe to run again: it installs only what
# is missing. Sourced by run.sh and test.sh.
set -eu

korvant_packages="g++ cmake make pkg-config qt6-base-dev libgl-dev libjpeg-dev libgtest-dev libmuparser-dev \
qt6-charts-dev libqt6opengl6-dev qt6-svg-dev ngspice \
fonts-dejavu-core fonts-liberation2 locales desktop-file-utils appstream dpkg-dev file \
qt6-translations-l10n poppler-utils shared-mime-info libglib2.0-bin"

# The screen reader test on the AT-SPI bus needs these; where they cannot be
# installed, that test is skipped and everything else still runs.
korvant_bus_packages="xvfb xauth dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0"

korvant_as_root() {
    if [ "$(id -u)" = 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "korvant: '$*' needs root rights and sudo is not installed" >&2
        exit 1
    fi
}

korvant_missing() {
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || printf ' %s' "$p"
    done
}

korvant_deps() {
    missing=$(korvant_missing $korvant_packages "$@")
    optional=$(korvant_missing $korvant_bus_packages)
    if [ -n "$missing$optional" ]; then
        korvant_as_root apt-get update -q || [ -z "$missing" ]
    fi
    if [ -n "$missing" ]; then
        echo "korvant: installing$missing"
        korvant_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
    fi
    if [ -n "$optional" ]; then
        echo "korvant: installing$optional"
        korvant_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $optional \
            || echo "korvant: could not install$optional; the screen reader test on the AT-SPI bus will be skipped"
    fi
    if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
        echo "korvant: generating the ru_RU.UTF-8 locale"
        korvant_as_root sh -c "sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen && \
            (grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >> /etc/locale.gen) && locale-gen"
    fi
}

korvant_build() {
    cmake -S "$KORVANT_ROOT" -B "$KORVANT_ROOT/build" "$@"
    cmake --build "$KORVANT_ROOT/build" -j"$(nproc)"
}

KORVANT_ROOT=$(cd "$(dirname "$0")/.." && pwd)
