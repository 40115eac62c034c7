#!/bin/sh
# Renders the drawings in this folder to the exact-size pictures that the
# program embeds. Each NAME.tex names its output and size in two comment lines:
#   % target: pictures/astable.jpg
#   % size: 396x290
# A JPEG picture is also rendered at twice the size, as pictures/astable@2x.jpg,
# for high-DPI screens. A drawing may also name a desktop icon and its sizes:
#   % hicolor: org.korvant.Korvant 48 64 128 256
# which renders desktop/icons/SxS/org.korvant.Korvant.png for each size S.
# Usage: resources/drawings/render.sh [NAME...]   (default: every drawing)
# Needs Debian's texlive-pictures texlive-latex-extra texlive-lang-cyrillic
# lmodern poppler-utils imagemagick; the build itself never runs this.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
resources=$(dirname "$here")
work="$here/out"
mkdir -p "$work"

# Typesets NAME.tex into a large page image, $work/NAME.png.
page() {
    (cd "$work" && pdflatex -interaction=nonstopmode -halt-on-error "$here/$1.tex" >"$1.log" 2>&1) ||
        { echo "pdflatex failed for $1: see $work/$1.log" >&2; exit 1; }
    pdftoppm -r 1200 -png -singlefile "$work/$1.pdf" "$work/$1"
}

# Scales the page image of NAME to OUT at exactly W x H pixels.
scale_to() {
    mkdir -p "$(dirname "$2")"
    case "$2" in
    *.png) convert "$work/$1.png" -filter Lanczos -resize "$3x$4!" -strip PNG32:"$2" ;;
    *) convert "$work/$1.png" -background white -flatten -filter Lanczos -resize "$3x$4" \
           -gravity center -extent "$3x$4" -strip -sampling-factor 1x1 -quality 92 "$2" ;;
    esac
    echo "$2: $(identify -format '%wx%h' "$2")"
}

render() {
    name=$1
    tex="$here/$name.tex"
    target=$(sed -n 's/^% target: *//p' "$tex")
    size=$(sed -n 's/^% size: *//p' "$tex")
    w=${size%x*}
    h=${size#*x}
    page "$name"
    scale_to "$name" "$resources/$target" "$w" "$h"
    case "$target" in
    *.jpg) scale_to "$name" "$resources/${target%.jpg}@2x.jpg" $((w * 2)) $((h * 2)) ;;
    esac
    set -- $(sed -n 's/^% hicolor: *//p' "$tex")
    if [ $# -gt 0 ]; then
        id=$1
        shift
        for s in "$@"; do
            scale_to "$name" "$resources/desktop/icons/${s}x$s/$id.png" "$s" "$s"
        done
    fi
}

if [ $# -eq 0 ]; then
    set -- $(cd "$here" && ls *.tex | sed 's/\.tex$//')
fi
for name in "$@"; do
    render "$name"
done
