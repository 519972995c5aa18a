#!/usr/bin/env bash
# Draws every picture of the user interface into app/qml/img/ with ImageMagick.
# Each picture is drawn at four times its size in ImageMagick's vector language (coordinates
# below are in final pixels: the affine scales them) and then shrunk, which smooths the edges.
#
# usage: scripts/make-pictures.sh [output-dir]
set -euo pipefail

out=${1:-$(cd "$(dirname "$0")/.." && pwd)/app/qml/img}
mkdir -p "$out"
S=4

# Screen colours.
navy=#091528 deep=#040b1b panel=#193251 bright=#ececea blue=#0281fe action=#0066ff
grey=#6b6f79 green=#01bf91 dim=#9d9d9d red=#e42424 ok=#19BE6B steel=#3b6a98
body=#16304f rim=#2e6aa6 glass=#0b1a2e

# draw NAME WIDTH HEIGHT BACKGROUND MVG...
draw() {
  local name=$1 w=$2 h=$3 bg=$4
  shift 4
  convert -size $((w * S))x$((h * S)) "xc:$bg" \
    -draw "affine $S 0 0 $S 0 0 $*" \
    -filter Lanczos -resize "${w}x${h}!" -define png:exclude-chunk=date,time "PNG32:$out/$name"
}

# The token as the pictures show it: a rounded body, its screen, two keys and a USB plug on the
# left. Arguments: left top width height screen-colour.
token() {
  local x=$1 y=$2 w=$3 h=$4 scr=$5
  local r=$((h / 5))
  local px=$((x - w / 6)) ph=$((h / 3))
  printf '%s ' \
    "fill #8d99ab stroke none roundrectangle $px,$((y + h / 2 - ph / 2)) $((x + 2)),$((y + h / 2 + ph / 2)) 2,2" \
    "fill #5d6b80 rectangle $((px + w / 24)),$((y + h / 2 - ph / 5)) $((px + w / 12)),$((y + h / 2 + ph / 5))" \
    "fill $body stroke $rim stroke-width $((h / 30 + 1)) roundrectangle $x,$y $((x + w)),$((y + h)) $r,$r" \
    "fill $scr stroke #3f86d0 stroke-width 1 roundrectangle $((x + w / 8)),$((y + h / 4)) $((x + w * 5 / 8)),$((y + h * 3 / 4)) 3,3" \
    "fill #2b5a8c stroke #5a9ad8 stroke-width 1 circle $((x + w * 13 / 16)),$((y + h * 3 / 8)) $((x + w * 13 / 16 + h / 10)),$((y + h * 3 / 8))" \
    "fill #2b5a8c stroke #5a9ad8 stroke-width 1 circle $((x + w * 13 / 16)),$((y + h * 5 / 8)) $((x + w * 13 / 16 + h / 10)),$((y + h * 5 / 8))"
}

# Backgrounds.
draw bg_start.png 980 600 $navy \
  "fill none stroke #0f2140 stroke-width 1" \
  "$(for i in $(seq 0 40 980); do printf 'line %d,0 %d,600 ' "$i" "$i"; done)" \
  "$(for i in $(seq 0 40 600); do printf 'line 0,%d 980,%d ' "$i" "$i"; done)" \
  "fill #0d2a55 fill-opacity 0.30 stroke none circle 490,280 490,20" \
  "fill #0f3a75 fill-opacity 0.16 circle 490,280 490,110" \
  "fill-opacity 1 fill none stroke #1c4c86 stroke-width 2 stroke-opacity 0.6 circle 490,280 490,40" \
  "stroke #2a6fc0 stroke-opacity 0.35 stroke-width 1 circle 490,280 490,0"
draw bg_left.png 200 600 $deep \
  "fill #0a1730 stroke none rectangle 0,0 200,120" "stroke #193251 line 199,0 199,600"
draw bg_left_title.png 200 100 $deep \
  "fill none stroke $panel stroke-width 1 line 20,99 180,99"

# The mark of the program: a blue shield with a light keyhole, 51 x 39.
logo='fill #0281fe stroke #7cc0ff stroke-width 1.2
  path "M 25.5,2 L 40,7 L 40,19 C 40,28 33,34 25.5,37 C 18,34 11,28 11,19 L 11,7 Z"
  fill #ececea stroke none circle 25.5,16 25.5,11.5
  polygon 23,18 28,18 29.5,29 21.5,29
  fill #0281fe circle 25.5,16 25.5,14.2'
draw bg_left_logo.png 51 39 none "$logo"

# Window buttons: minimise and quit, grey on the main screen, white on the start screen, bright
# with a lit ground while pressed or hovered.
minbar='stroke-linecap round line 3.5,8 12.5,8'
quitx='stroke-linecap round line 4,4 12,12 line 12,4 4,12'
draw btn_min.png 16 16 none "fill none stroke #8a96aa stroke-width 1.6 $minbar"
draw btn_quit.png 16 16 none "fill none stroke #8a96aa stroke-width 1.6 $quitx"
draw btn_min_white.png 15 15 none "fill none stroke #ffffff stroke-width 1.5 line 3,7.5 12,7.5"
draw btn_quit_white.png 15 15 none \
  "fill none stroke #ffffff stroke-width 1.5 stroke-linecap round line 3.5,3.5 11.5,11.5 line 11.5,3.5 3.5,11.5"
draw btn_min_down.png 15 15 none \
  "fill $blue stroke none roundrectangle 0,0 15,15 3,3" \
  "fill none stroke #ffffff stroke-width 1.5 stroke-linecap round line 3.5,7.5 11.5,7.5"
draw btn_quit_down.png 15 15 none \
  "fill $red stroke none roundrectangle 0,0 15,15 3,3" \
  "fill none stroke #ffffff stroke-width 1.5 stroke-linecap round line 4,4 11,11 line 11,4 4,11"

# Small round buttons.
draw btn_help.png 20 20 none \
  "fill none stroke $bright stroke-width 1.4 circle 10,10 10,1.5" \
  "stroke-linecap round path 'M 7,7.6 C 7,4.6 13,4.6 13,7.6 C 13,9.6 10,9.8 10,12.2'" \
  "fill $bright stroke none circle 10,15 10,14"
draw btn_versionInfo.png 19 19 none \
  "fill none stroke $blue stroke-width 1.4 circle 9.5,9.5 9.5,1.5" \
  "fill $blue stroke none circle 9.5,5.6 9.5,4.5 roundrectangle 8.6,8 10.4,14.5 0.8,0.8"
draw btn_log.png 14 15 none \
  "fill none stroke $bright stroke-width 1.2 stroke-linejoin round path 'M 2,1 L 9,1 L 12.5,4.5 L 12.5,14 L 2,14 Z'" \
  "path 'M 9,1 L 9,4.5 L 12.5,4.5'" "stroke-linecap round line 4.5,7.5 10,7.5 line 4.5,10.5 10,10.5"
draw btn_facebook.png 24 24 none \
  "fill $steel stroke none circle 12,12 12,1" \
  "fill $bright path 'M 6,8 Q 6,6 8,6 L 16,6 Q 18,6 18,8 L 18,13 Q 18,15 16,15 L 11,15 L 8,18 L 8,15 Q 6,15 6,13 Z'"
draw btn_twiter.png 24 24 none \
  "fill $steel stroke none circle 12,12 12,1" \
  "fill $bright circle 8,12 8,10.2 circle 16,8 16,6.2 circle 16,16 16,14.2" \
  "fill none stroke $bright stroke-width 1.3 line 8,12 16,8 line 8,12 16,16"

# Check box, ticked and not.
draw btn_checked_false.png 28 28 none \
  "fill none stroke #8a96aa stroke-width 1.6 roundrectangle 4,4 24,24 3,3"
draw btn_checked_true.png 28 28 none \
  "fill $blue stroke none roundrectangle 3.2,3.2 24.8,24.8 3,3" \
  "fill none stroke #ffffff stroke-width 2.4 stroke-linecap round stroke-linejoin round path 'M 8.5,14.5 L 12.5,18.5 L 19.5,9.5'"

# Plain labelled-free buttons of the list rows (kept in the resources, drawn as coloured pills).
for pair in "btn_install.png $green" "btn_update.png $green" "btn_update_false.png $dim" "btn_uninstall.png $blue"; do
  set -- $pair
  draw "$1" 80 28 none "fill $2 stroke none roundrectangle 0,0 80,28 4,4"
done

# Navigation icons: applications (a grid of four), firmware (a chip), Bluetooth (the rune).
grid4() {  # colour scale
  local c=$1 k=$2
  printf 'fill none stroke %s stroke-width %s ' "$c" "$(echo "1.5*$k" | bc -l)"
  for o in "2 2" "13 2" "2 13" "13 13"; do
    set -- $o
    printf 'roundrectangle %s,%s %s,%s %s,%s ' \
      "$(echo "$1*$k" | bc -l)" "$(echo "$2*$k" | bc -l)" \
      "$(echo "($1+8)*$k" | bc -l)" "$(echo "($2+8)*$k" | bc -l)" "$(echo "2*$k" | bc -l)" "$(echo "2*$k" | bc -l)"
  done
}
draw icon_left0.png 23 23 none "$(grid4 $bright 1)"
draw icon_left0_false.png 46 46 none "$(grid4 $grey 2)"
chip() {
  local c=$1
  printf '%s ' "fill none stroke $c stroke-width 1.6 roundrectangle 5,5 19,19 2,2" \
    "fill $c stroke none rectangle 9,9 15,15" \
    "fill none stroke $c stroke-width 1.4 stroke-linecap round" \
    "line 9,1.5 9,5 line 15,1.5 15,5 line 9,19 9,22.5 line 15,19 15,22.5" \
    "line 1.5,9 5,9 line 1.5,15 5,15 line 19,9 22.5,9 line 19,15 22.5,15"
}
draw icon_left1.png 24 24 none "$(chip $bright)"
draw icon_left1_false.png 24 24 none "$(chip $grey)"
rune="stroke-width 1.7 stroke-linecap round stroke-linejoin round path 'M 5,6.5 L 15,16 L 10,21 L 10,2 L 15,7 L 5,16.5'"
draw icon_left2.png 20 23 none "fill none stroke $bright $rune"
draw icon_left2_false.png 20 23 none "fill none stroke $grey $rune"
draw icon_left1_warning.png 9 9 none "fill $red stroke none circle 4.5,4.5 4.5,0.3" \
  "fill #ffffff roundrectangle 3.9,1.8 5.1,5.3 0.5,0.5 circle 4.5,6.9 4.5,6.25"

# Start-screen token, and the same token with a failure mark.
draw start_normal.png 161 102 none \
  "$(token 38 18 110 66 $glass)" \
  "fill #5fb0ff stroke none circle 68,51 68,49.4 circle 78.5,51 78.5,49.4 circle 89,51 89,49.4" \
  "stroke #5d6b80 stroke-width 3 path 'M 20,51 C 10,51 8,70 2,70'"
draw start_error.png 161 102 none \
  "$(token 38 18 110 66 $glass)" \
  "fill none stroke $red stroke-width 2.4 stroke-linecap round line 64,44 78,58 line 78,44 64,58" \
  "stroke #5d6b80 stroke-width 3 path 'M 20,51 C 10,51 8,70 2,70'"

# Firmware up to date: a ring with a tick over a faint token.
draw bg_cos_latest.png 186 176 none \
  "fill #0d2a55 stroke none circle 93,88 93,6" \
  "fill none stroke $blue stroke-width 5 circle 93,88 93,18" \
  "stroke $bright stroke-width 9 stroke-linecap round stroke-linejoin round path 'M 60,90 L 84,114 L 128,64'"

# Firmware update offered: a release note with a star.
draw icon_release_note.png 94 100 none \
  "fill #13294a stroke $blue stroke-width 2 stroke-linejoin round path 'M 12,6 L 62,6 L 82,26 L 82,94 L 12,94 Z'" \
  "fill none path 'M 62,6 L 62,26 L 82,26'" \
  "stroke $steel stroke-width 3 stroke-linecap round line 24,50 70,50 line 24,62 70,62 line 24,74 56,74" \
  "fill #f2b631 stroke none polygon 36,18 39.5,27 49,27 41.5,33 44.5,42 36,36.5 27.5,42 30.5,33 23,27 32.5,27"

# Recovery-phrase confirmation: a sheet of numbered words with a key.
draw icon_confirm_mnemonic.png 90 90 none \
  "fill #13294a stroke $blue stroke-width 2 roundrectangle 10,8 66,82 5,5" \
  "fill $steel stroke none" \
  "$(for r in 0 1 2 3 4; do printf 'circle 20,%d 20,%d roundrectangle 26,%d 56,%d 2,2 ' $((22 + r * 12)) $((20 + r * 12)) $((20 + r * 12)) $((24 + r * 12)); done)" \
  "fill none stroke #f2b631 stroke-width 4 circle 68,64 68,55" \
  "stroke-linecap round line 62,70 44,88 line 50,82 55,87 line 46,86 49,89"

# Empty tabs: a download tray, and applications.
draw icon_download.png 76 76 none \
  "fill none stroke $steel stroke-width 4 stroke-linecap round stroke-linejoin round" \
  "line 38,8 38,46 path 'M 24,33 L 38,47 L 52,33' path 'M 10,44 L 10,66 L 66,66 L 66,44'"
draw icon_applications.png 70 70 none "$(grid4 $steel 3)"

# Update and switch-back rows.
draw icon_start_update.png 36 36 none \
  "fill $action stroke none circle 18,18 18,1" \
  "fill none stroke #ffffff stroke-width 2.6 stroke-linecap round stroke-linejoin round line 18,27 18,10 path 'M 11,16.5 L 18,9.5 L 25,16.5'"
draw icon_switch_back.png 36 36 none \
  "fill $action stroke none circle 18,18 18,1" \
  "fill none stroke #ffffff stroke-width 2.6 stroke-linecap round stroke-linejoin round" \
  "path 'M 25,24 L 25,19 C 25,15 22,13 18,13 L 11,13' path 'M 15,8.5 L 10.5,13 L 15,17.5'"

# Bootloader page: the token with a chip on its screen and a ring of progress.
draw bootloader_logo.png 328 200 none \
  "fill #0d2a55 stroke none circle 170,100 170,6" \
  "$(token 104 58 150 88 $glass)" \
  "fill none stroke #5fb0ff stroke-width 2 roundrectangle 136,88 170,116 3,3 rectangle 146,96 160,108" \
  "stroke-linecap round line 142,84 142,88 line 164,84 164,88 line 142,116 142,120 line 164,116 164,120"

# Bluetooth update: the rune in a disc beside the token.
draw bluetooth_logo.png 164 100 none \
  "$(token 62 22 90 56 $glass)" \
  "fill $blue stroke #7cc0ff stroke-width 1.5 circle 34,50 34,20" \
  "fill none stroke #ffffff stroke-width 3 stroke-linecap round stroke-linejoin round path 'M 25,40 L 43,58 L 34,67 L 34,33 L 43,42 L 25,60'"

# Bluetooth start tip (white popup): the token asking for OK or C.
draw bluetooth_first.png 246 148 none \
  "$(token 56 30 160 92 '#10243f')" \
  "fill #19BE6B stroke none circle 186,64 186,58" "fill $red circle 186,88 186,82" \
  "fill none stroke #ffffff stroke-width 2 stroke-linecap round path 'M 182.5,64 L 185,66.5 L 189.5,61.5' line 183,85 189,91 line 189,85 183,91" \
  "stroke #5fb0ff stroke-width 2 path 'M 90,76 L 98,84 L 114,66'"

# Switch tip (white popup): the token turning into bootloader mode.
draw bg_global_tips.png 492 296 none \
  "fill #eef3fa stroke none roundrectangle 10,10 482,286 14,14" \
  "$(token 70 96 150 96 $glass)" \
  "fill none stroke $action stroke-width 5 stroke-linecap round stroke-linejoin round path 'M 232,128 C 252,110 272,110 292,128' path 'M 282,116 L 292,128 L 278,134'" \
  "path 'M 292,168 C 272,186 252,186 232,168' path 'M 242,180 L 232,168 L 246,162'" \
  "$(token 322 96 150 96 '#1b2a10')" \
  "fill none stroke #9ed36a stroke-width 2 roundrectangle 354,126 388,154 3,3 rectangle 364,134 378,146"

# Result popup (white): the token unplugged, faint, at the bottom right; and the success form.
draw bg_global_popup.png 255 96 none \
  "fill #dfe6f0 stroke none roundrectangle 120,30 250,92 12,12" \
  "fill #c7d2e1 roundrectangle 136,44 196,78 4,4 circle 222,52 222,46 circle 222,70 222,64" \
  "fill none stroke #c7d2e1 stroke-width 4 stroke-linecap round path 'M 116,61 C 80,61 70,86 20,86'"
draw bg_global_success.png 255 96 none \
  "fill #dff3ea stroke none roundrectangle 120,30 250,92 12,12" \
  "fill none stroke $ok stroke-width 5 stroke-linecap round stroke-linejoin round path 'M 160,60 L 178,76 L 212,44'"

draw test.png 16 16 none "fill $blue stroke none roundrectangle 1,1 15,15 3,3"

echo "pictures written to $out"
