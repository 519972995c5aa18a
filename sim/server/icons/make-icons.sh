#!/usr/bin/env bash
# Draws the applet icons of the simulated server's demo catalogue with ImageMagick.
#
# usage: sim/server/icons/make-icons.sh [output-dir]
set -euo pipefail

out=${1:-$(cd "$(dirname "$0")" && pwd)}
mkdir -p "$out"

# icon NAME DISC-COLOUR MVG...: a 96 x 96 disc, drawn at four times the size and shrunk.
icon() {
  local name=$1 disc=$2
  shift 2
  convert -size 384x384 xc:none \
    -draw "affine 4 0 0 4 0 0 fill $disc stroke none circle 48,48 48,3 $*" \
    -filter Lanczos -resize 96x96! -define png:exclude-chunk=date,time "PNG32:$out/$name"
}

# A ring and the applet's short name: our own marks, not the coins' logos.
mark() {
  icon "$1" "$2" "fill none stroke #ffffff stroke-opacity 0.5 stroke-width 3 circle 48,48 48,12" \
    "fill #ffffff stroke-width 0 stroke none fill-opacity 1 font DejaVu-Sans-Bold font-size 22 gravity center text 0,1 '$3'"
}
mark btc.png '#d9822b' BTC
mark eth.png '#4f63c9' ETH
mark u2f.png '#2a9d8f' U2F
