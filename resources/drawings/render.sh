#!/bin/sh
# Renders the drawings in this folder to the exact-size pictures that the
# program embeds. Each NAME.tex names its output and size in two comment lines:
#   % target: pictures/astable.jpg
#   % size: 396x290
# Usage: resources/drawings/render.sh [NAME...]   (default: every drawing)
# Needs Debian's texlive-pictures texlive-latex-extra texlive-lang-cyrillic
# lmodern poppler-utils imagemagick; the build itself never runs this.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
resources=$(dirname "$here")
work="$here/out"
mkdir -p "$work"

render() {
    tex="$here/$1.tex"
    target=$(sed -n 's/^% target: *//p' "$tex")
    size=$(sed -n 's/^% size: *//p' "$tex")
    scale=${2:-1}
    w=$(( ${size%x*} * scale ))
    h=$(( ${size#*x} * scale ))
    (cd "$work" && pdflatex -interaction=nonstopmode -halt-on-error "$tex" >"$1.log" 2>&1) ||
        { echo "pdflatex failed for $1: see $work/$1.log" >&2; exit 1; }
    pdftoppm -r 1200 -png -singlefile "$work/$1.pdf" "$work/$1"
    out="$resources/$target"
    [ "$scale" = 1 ] || out=$(echo "$out" | sed "s/\.\([a-z]*\)$/@${scale}x.\1/")
    case "$target" in
    *.png) convert "$work/$1.png" -filter Lanczos -resize "${w}x${h}!" -strip PNG32:"$out" ;;
    *) convert "$work/$1.png" -background white -flatten -filter Lanczos -resize "${w}x${h}" \
           -gravity center -extent "${w}x${h}" -strip -sampling-factor 1x1 -quality 92 "$out" ;;
    esac
    echo "$out: $(identify -format '%wx%h' "$out")"
}

if [ $# -eq 0 ]; then
    set -- $(cd "$here" && ls *.tex | sed 's/\.tex$//')
fi
for name in "$@"; do
    render "$name" 1
done
