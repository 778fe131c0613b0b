#!/usr/bin/env bash
# The main-job command: installs what is missing, builds the windows
# configuration, installs the deliverables into dist/, lays out a game folder
# (build/demo/game: dist/ plus the demo programs standing in for the game) and
# runs, under Wine, the demo host against vornex.dll and the pellam demo
# against pellam.dll. The demo host prints one line per step and writes the
# frame it rendered to build/demo/demo_frame.bmp (and .png).
# Exit code: 0 only when every demo step worked.
#
# GS_BUILD_DIR (default build/windows) and GS_DIST_DIR (default dist) choose
# other folders, for a second checkout sharing the machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${GS_BUILD_DIR:-build/windows}
dist=${GS_DIST_DIR:-dist}

bash tools/setup.sh

echo "=== build (windows preset) into $build"
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build"

echo "=== install the deliverables into $dist"
rm -rf "$dist"
cmake --install "$build" --prefix "$dist" >/dev/null
ls "$dist"

source tools/display.sh
gs_start_display
trap gs_stop_display EXIT

# Wine sees the Linux root as drive Z:.
windows_path() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
game=build/demo/game
rm -rf build/demo
mkdir -p "$game"
cp "$dist"/* "$build/bin/demo_host.exe" "$build/bin/pellam_demo.exe" "$game/"

echo "=== demo host under Wine, with the game folder's vornex.dll"
status=0
tools/wine-run "$game/demo_host.exe" --out "$(windows_path build/demo)" || status=$?

echo "=== pellam demo under Wine, with the game folder's pellam.dll"
tools/wine-run "$game/pellam_demo.exe" || status=$?

# The launcher as a player meets it: a publisher's Launcher.INI, the game in a
# sub-folder (a recorder standing in for it writes what it was started with),
# a click on "Scalable Window Mode" and on "Launch Program".
echo "=== launcher under Wine: the player picks a scalable window and launches"
mkdir -p "$game/bin"
cp "$build/bin/recorder.exe" "$game/bin/Game.exe"
printf '%s\r\n' '[Details]' 'Program Name=Demo Game' 'Version=1.00' 'Build=#0001' \
  'Email=support@example.com' 'Executable=bin\Game.exe' 'Title=Demo Game Launcher' \
  'Banner Colour=&H00804020' '[Resolutions]' 'Res[0]=640x480' 'Res[1]=800x600' \
  '[BitsPerPixel]' 'BPP[0]=16' 'BPP[1]=32' >"$game/Launcher.INI"
tools/wine-run "$game/launcher.exe" &
launcher=$!
if window=$(timeout 60 xdotool search --sync --name '^Demo Game Launcher$' | head -n 1) && [ -n "$window" ]; then
  import -window root build/demo/launcher.png 2>/dev/null && echo "picture: build/demo/launcher.png"
  # Places in pixels at 96 DPI: Option2's button, then Command4's centre.
  xdotool mousemove --window "$window" 17 84 click 1
  sleep 0.5
  xdotool mousemove --window "$window" 248 153 click 1
fi
if timeout 60 bash -c "while kill -0 $launcher 2>/dev/null; do sleep 0.2; done" &&
   [ -f "$game/bin/Game.exe.txt" ] && [ -f "$game/Settings.INI" ]; then
  echo "the game was started as:"
  sed -n 2p "$game/bin/Game.exe.txt" | tr -d '\r' | sed 's/^/  /'
  echo "in the folder: $(sed -n 3p "$game/bin/Game.exe.txt" | tr -d '\r')"
  echo "Settings.INI:"
  tr -d '\r' <"$game/Settings.INI" | sed 's/^/  /'
else
  echo "FAIL: the launcher did not start the game and end"
  kill "$launcher" 2>/dev/null || true
  status=1
fi

if [ -f build/demo/demo_frame.bmp ] && command -v convert >/dev/null; then
  convert build/demo/demo_frame.bmp build/demo/demo_frame.png && echo "picture: build/demo/demo_frame.png"
fi
exit $status
