#!/usr/bin/env bash
# The player's road through a sample game folder, under Wine on the virtual
# display ($DISPLAY, or the one in $GS_DISPLAY_FILE): start the folder's
# launcher.exe, pick "Scalable Window Mode" and press "Launch Program" with
# the first resolution and colour depth of its Launcher.INI; the launcher
# starts the game (DemoGame.exe, beside it) and ends. Then it shows what the
# game received and did (DemoGame.txt) and what Settings.INI holds, and
# checks:
#  - the game was started with /TYPE1 and the INI's first resolution and
#    depth, read them, and every one of its steps worked;
#  - its picture (demo_frame.bmp) has the chosen size and shows the scene:
#    background, the white square, the triangle over the square, the
#    triangle's red top (places of the scene's 256x256 layout, scaled).
# Usage: launch-sample.sh <sample folder>   Exit code 0 only when all holds.
# GS_LAUNCHER_PICTURE=<file.png>: a screenshot of the launcher's window first.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(cd "$1" && pwd)
if [ -z "${DISPLAY:-}" ] && [ -n "${GS_DISPLAY_FILE:-}" ]; then
  # shellcheck disable=SC1090
  . "$GS_DISPLAY_FILE"
  export DISPLAY
fi
ini_value() { tr -d '\r' <"$folder/Launcher.INI" | sed -n "s/^$1=//p" | head -n 1; }
title=$(ini_value 'Title')
resolution=$(ini_value 'Res\[0\]')
depth=$(ini_value 'BPP\[0\]')
width=${resolution%x*} height=${resolution#*x}
rm -f "$folder/DemoGame.txt" "$folder/demo_frame.bmp" "$folder/Settings.INI"

echo "launcher: $folder/launcher.exe, window \"$title\""
"$here/wine-run" "$folder/launcher.exe" &
launcher=$!
# Ends the launcher this script started (wine-run and the program under it).
end_launcher() {
  local children
  children=$(pgrep -P "$launcher" 2>/dev/null | tr '\n' ' ')
  # shellcheck disable=SC2086
  kill $children "$launcher" 2>/dev/null
}
# Only once it is shown: Wine makes a window's X window, with its title,
# before the window is shown (the launcher sets the INI's title before it
# centres the window), and a click placed on it then misses.
window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
if [ -z "$window" ]; then
  echo "FAIL: the launcher's window did not appear"
  end_launcher
  exit 1
fi
if [ -n "${GS_LAUNCHER_PICTURE:-}" ]; then
  sleep 1
  import -window root "$GS_LAUNCHER_PICTURE" 2>/dev/null && echo "picture: $GS_LAUNCHER_PICTURE"
fi
# Places in pixels at 96 DPI: Option2's button, then Command4's centre, on
# the launcher's window brought to the front.
xdotool windowraise "$window" 2>/dev/null || true
xdotool mousemove --window "$window" 17 84 click 1
sleep 0.5
echo "clicked \"Scalable Window Mode\" and \"Launch Program\" (resolution $resolution, $depth bits per pixel)"
xdotool mousemove --window "$window" 248 153 click 1

status=0
if ! timeout 60 bash -c "while kill -0 $launcher 2>/dev/null; do sleep 0.2; done"; then
  echo "FAIL: the launcher did not end"
  end_launcher
  status=1
fi
# The game writes its last line when it has released everything.
if ! timeout 120 bash -c "until grep -q 'steps, [0-9]* failed' '$folder/DemoGame.txt' 2>/dev/null; do sleep 0.3; done"; then
  echo "FAIL: the game did not write DemoGame.txt to its end"
  [ -f "$folder/DemoGame.txt" ] && tr -d '\r' <"$folder/DemoGame.txt"
  exit 1
fi
echo "the game (DemoGame.txt):"
tr -d '\r' <"$folder/DemoGame.txt" | sed 's/^/  /'
if [ -f "$folder/Settings.INI" ]; then
  echo "Settings.INI:"
  tr -d '\r' <"$folder/Settings.INI" | sed 's/^/  /'
fi

expect() {  # expect <what> <condition...>
  local what=$1
  shift
  if "$@"; then echo "[ ok ] $what"; else echo "[FAIL] $what"; status=1; fi
}
switches="/TYPE1 /WIDTH$width /HEIGHT$height /BPP$depth /ADDIT0"
expect "the game received $switches" grep -q "switches read: $switches: scalable window (1), ${width}x$height" "$folder/DemoGame.txt"
expect "the game rendered at ${width}x$height" grep -q "DirectX 7 objects created: .* ${width}x$height render target" "$folder/DemoGame.txt"
expect "the game loaded vornex.dll (and pellam.dll beside it) from its folder" \
  grep -q "exports bound by decorated name from .*$(basename "$folder")\\\\vornex.dll" "$folder/DemoGame.txt"
expect "every step of the game worked" grep -q ' steps, 0 failed' "$folder/DemoGame.txt"

picture=$folder/demo_frame.bmp
pixel() {  # pixel <x> <y> of the 256x256 layout -> RRGGBB
  convert "$picture" -format "%[hex:p{$(( $1 * width / 256 )),$(( $2 * height / 256 ))}]" info: 2>/dev/null
}
if [ -f "$picture" ]; then
  size=$(identify -format '%wx%h' "$picture")
  background=$(pixel 5 250) square=$(pixel 238 130) covered=$(pixel 175 170) top=$(pixel 128 40)
  echo "picture $picture: $size; background $background, square $square, triangle over the square $covered, triangle's top $top"
  expect "the picture is ${width}x$height" [ "$size" = "${width}x$height" ]
  expect "background 203050 and a white square" [ "$background" = 203050 -a "$square" = FFFFFF ]
  expect "the triangle covers the square where they overlap" [ "$covered" != FFFFFF -a "$covered" != 203050 ]
  red=$((16#${top:0:2})) green=$((16#${top:2:2})) blue=$((16#${top:4:2}))
  expect "the triangle's top is red" [ "$red" -gt 200 -a "$green" -lt 120 -a "$blue" -lt 120 ]
else
  echo "[FAIL] the game wrote no picture"
  status=1
fi
exit $status
