#!/usr/bin/env bash
# Takes the launcher's screenshots for docs/launcher.md (docs/launcher-*.png) from
# the windows build (build/windows/bin/launcher.exe), under Wine on a virtual
# display, each window inside Wine's own desktop window (explorer /desktop),
# which draws the frames:
#   launcher-main.png          the main window at 96 DPI
#   launcher-about.png         its About window
#   launcher-corner-picture.png  a corner picture larger than its box, under
#                              the banner's labels
#   launcher-144dpi.png        the main window at 144 DPI
#   launcher-9pt.png           the main window with the 9-point message font
#   launcher-long-texts.png    texts from Launcher.INI longer than their boxes
#   launcher-sample-about.png  the release's sample folder's About window
# Usage: tools/launcher-pictures.sh [output folder]   (default docs)
# Needs ImageMagick and xdotool (tools/setup.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "${1:-$root/docs}" && pwd)
exe=${GS_BUILD_DIR:-$root/build/windows}/bin/launcher.exe
work=$root/build/launcher-pictures
[ -f "$exe" ] || { echo "no $exe: build the windows configuration first" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"

source "$root/tools/display.sh"
gs_start_display
trap gs_stop_display EXIT

# A game folder like a publisher's: three resolutions, a banner colour, a
# 32 by 32 corner picture and an About text.
game() {  # game <folder> [icon file]
  local dir=$work/$1
  mkdir -p "$dir"
  cp "$exe" "$dir/"
  cp "$root/release/sample/banner.bmp" "$dir/corner.bmp"
  printf '%s\r\n' '[Details]' 'Program Name=Star Harbour' 'Version=1.20' 'Build=#0107' \
    'Email=support@example.com' 'Executable=StarHarbour.exe' 'About=About.txt' 'Title=Star Harbour Launcher' \
    "Icon=${2:-corner.bmp}" 'Banner Colour=&H00804020' 'Frame=Display Settings' 'Additional Option Name=Enable Shadows' \
    '[Resolutions]' 'Res[0]=640x480' 'Res[1]=800x600' 'Res[2]=1024x768' '[BitsPerPixel]' 'BPP[0]=16' 'BPP[1]=32' \
    >"$dir/Launcher.INI"
  printf '%s\r\n' 'Star Harbour' '============' '' 'A game about ships and stars.' '' 'Controls:' \
    '  Arrow keys   steer' '  Space        fire' '  Esc          menu' '' 'Copyright the publisher.' >"$dir/About.txt"
}

# shot <folder> <prefix> <desktop size> <picture> [about] [dpi] [message font points]
# Starts the folder's launcher in a Wine desktop of that size, optionally
# opens its About window from the keyboard, and keeps the desktop's picture
# cut to what the windows cover.
shot() {
  local dir=$work/$1 prefix=$work/prefix-$2 size=$3 picture=$4 about=${5:-} dpi=${6:-96}
  local name="shot$RANDOM" window="" geometry
  GS_MESSAGE_FONT_POINTS=${7:-} bash "$root/launcher/tests_e2e/run-at-dpi.sh" "$dpi" "$prefix" \
    explorer "/desktop=$name,$size" "$(winepath_of "$dir/launcher.exe")" >/dev/null 2>&1 &
  # A prefix made afresh takes a while before the desktop appears.
  for _ in $(seq 1 120); do
    window=$(xdotool search --name "^$name - Wine desktop\$" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 1
  done
  [ -n "$window" ] || { echo "no Wine desktop for $picture" >&2; return 1; }
  sleep 4
  import -window "$window" "$work/full.png"
  if [ -n "$about" ]; then
    # A click on "About Program" (at 96 DPI, 101 + 47 by 141 + 12 pixels of
    # the main window's client area, which ends 3 pixels inside the window's
    # right, left and bottom edges).
    geometry=$(trimmed "$work/full.png" -format '%w %h %X %Y' info:)
    read -r w h x y <<<"$geometry"
    xdotool mousemove --window "$window" $((${x#+} + 3 + 148)) $((${y#+} + h - 3 - 169 + 153)) click 1
    sleep 3
    import -window "$window" "$work/full.png"
  fi
  trimmed "$work/full.png" +repage "$out/$picture"
  echo "picture: $out/$picture ($(identify -format '%wx%h' "$out/$picture"))"
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  wait || true
}

# The desktop's picture without its background (the colour of its corner).
trimmed() {  # trimmed <picture> <convert options...>
  local picture=$1
  shift
  convert "$picture" -bordercolor "$(convert "$picture" -format '%[pixel:p{0,0}]' info:)" -border 1 -trim "$@"
}

winepath_of() { echo "Z:${1//\//\\}"; }

game main
shot main 96 480x260 launcher-main.png
shot main 96 560x420 launcher-about.png about
shot main 144 700x380 launcher-144dpi.png "" 144
shot main 9pt 520x280 launcher-9pt.png "" 96 9

# Texts longer than their boxes: each ends with "..." inside its box.
game long
sed -i -e 's/^Program Name=.*/Program Name=Star Harbour: The Chronicles of the Long Winter Night Expedition\r/' \
  -e 's/^Version=.*/Version=1.20 (the Winter Night Expedition edition, with every add-on and patch)\r/' \
  -e 's/^Frame=.*/Frame=Display settings for the Chronicles of the Long Winter Night Expedition across the sea\r/' \
  -e 's/^Additional Option Name=.*/Additional Option Name=Enable soft shadows, reflections and the long draw distance\r/' \
  "$work/long/Launcher.INI"
shot long 96 480x260 launcher-long-texts.png

# A corner picture wider than the heading's text and as high as the banner.
game corner wide.bmp
convert -size 300x36 gradient:'#F0C020-#C04010' -type TrueColor BMP3:"$work/corner/wide.bmp"
shot corner 96 480x260 launcher-corner-picture.png

mkdir -p "$work/sample"
cp "$exe" "$root"/release/sample/{Launcher.INI,About.txt,banner.bmp} "$work/sample/"
shot sample 96 560x420 launcher-sample-about.png about
