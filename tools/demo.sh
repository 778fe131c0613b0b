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

if [ -f build/demo/demo_frame.bmp ] && command -v convert >/dev/null; then
  convert build/demo/demo_frame.bmp build/demo/demo_frame.png && echo "picture: build/demo/demo_frame.png"
fi
exit $status
