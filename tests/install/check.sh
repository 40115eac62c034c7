#!/bin/sh
# Checks what an install puts on a machine.
#   check.sh tree BUILD_DIR VERSION   cmake --install into a scratch root
#   check.sh deb BUILD_DIR VERSION    cpack's .deb: its files and control fields
set -eu
mode=$1 build=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
id=org.korvant.Korvant

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The files a user's machine gets, relative to the prefix; nothing else goes into bin.
# The simulation window is a library the program loads on first use.
expected="bin/korvant
lib/korvant/korvant-simulation.so
share/applications/$id.desktop
share/doc/korvant/copyright
share/icons/hicolor/128x128/apps/$id.png
share/icons/hicolor/256x256/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/64x64/apps/$id.png
share/metainfo/$id.metainfo.xml
share/mime/packages/$id.xml"

case $mode in
tree)
    DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
    root="$scratch/root"
    ;;
deb)
    cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
        { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
    deb="$scratch/out/korvant_${version}_$(dpkg --print-architecture).deb"
    [ -f "$deb" ] || fail "no $deb"
    [ "$(dpkg-deb -f "$deb" Package)" = korvant ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
    depends=$(dpkg-deb -f "$deb" Depends)
    for p in libqt6widgets6 libqt6gui6 libqt6core6 libqt6charts6 libqt6svg6 libjpeg62-turbo fonts-dejavu-core fonts-liberation2; do
        echo "$depends" | grep -q "\(^\|, \)$p\b" || fail "Depends lacks $p: $depends"
    done
    dpkg-deb -x "$deb" "$scratch/root"
    root="$scratch/root"
    ;;
*) fail "unknown mode $mode" ;;
esac

actual=$(cd "$root/usr" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ] ||
    fail "installed files differ:$(printf '\n%s\n--- expected:\n%s' "$actual" "$expected")"
[ -x "$root/usr/bin/korvant" ] || fail "korvant is not executable"
file -b "$root/usr/bin/korvant" | grep -q ELF || fail "korvant is not a program"
file -b "$root/usr/lib/korvant/korvant-simulation.so" | grep -q "ELF.*shared object" || fail "the simulation library is not one"
for size in 48 64 128 256; do
    [ "$(file -b "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" | sed 's/^PNG image data, \([0-9]*\) x \([0-9]*\),.*/\1x\2/')" = "${size}x$size" ] ||
        fail "icon ${size}x$size has the wrong size"
done
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo's releases lack version $version"
# The desktop entry starts the installed program and shows the installed icon.
desktop="$root/usr/share/applications/$id.desktop"
grep -qx "Exec=korvant %F" "$desktop" || fail "the desktop entry does not start korvant with the files"
grep -qx "MimeType=application/x-korvant-design;" "$desktop" || fail "the desktop entry does not open design files"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
# The design files' type is known by their name and by their first line.
if [ "$mode" = tree ]; then
    XDG_DATA_DIRS="$root/usr/share" update-mime-database "$root/usr/share/mime" 2>"$scratch/mime.log"
    [ ! -s "$scratch/mime.log" ] || { cat "$scratch/mime.log" >&2; fail "update-mime-database complains"; }
    printf '{\n    "format": "korvant-design",\n' >"$scratch/design.korvant"
    cp "$scratch/design.korvant" "$scratch/design-without-extension"
    for f in design.korvant design-without-extension; do
        type=$(XDG_DATA_DIRS="$root/usr/share" XDG_DATA_HOME="$scratch/none" gio info -a standard::content-type "$scratch/$f" |
            sed -n 's/^ *standard::content-type: //p')
        [ "$type" = application/x-korvant-design ] || fail "$f is taken for ${type:-nothing}"
    done
fi
# The metainfo is valid and its launchable desktop entry is installed.
appstreamcli validate-tree --no-net "$root/usr"
echo "install $mode: ok"
