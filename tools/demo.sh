#!/usr/bin/env bash
# The main-job command: the whole road from the release to a rendered frame.
#  1. builds the windows configuration and the release archive
#     (tools/release.sh: build/release/<name>-<version>-win32.zip);
#  2. copies the archive's sample game folder to build/demo/game;
#  3. under Wine on a virtual display: the pellam demo against the folder's
#     pellam.dll, then the player's road (tools/launch-sample.sh): launcher.exe
#     starts the folder's game, DemoGame.exe (the demo host), with the
#     player's choice; the game reads its switches, renders at that size with
#     both libraries loaded from its folder, writes what each step did and
#     its picture; the script checks what the game received and pixels of
#     the picture.
# The pictures land in build/demo (demo_*.png, one per picture a step wrote,
# and launcher.png). Exit code: 0 only when every step worked.
#
# GS_BUILD_DIR (default build/windows) chooses another build folder, for a
# second checkout sharing the machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${GS_BUILD_DIR:-build/windows}

GS_BUILD_DIR=$build bash tools/release.sh
archive=$(ls -t build/release/*-win32.zip | head -n 1)
tree=${archive%.zip}

source tools/display.sh
gs_start_display
trap gs_stop_display EXIT

game=build/demo/game
rm -rf build/demo
mkdir -p build/demo
cp -r "$tree/sample" "$game"
echo "=== the game folder $game, from $(basename "$archive")'s sample folder"
ls "$game"

status=0
echo "=== pellam demo under Wine, with the game folder's pellam.dll"
cp "$build/bin/pellam_demo.exe" "$game/"
tools/wine-run "$game/pellam_demo.exe" || status=$?
rm -f "$game/pellam_demo.exe"

echo "=== the player's road: launcher.exe starts the game with the player's choice"
GS_LAUNCHER_PICTURE=build/demo/launcher.png bash tools/launch-sample.sh "$game" || status=1

# Every picture a demo step wrote.
for bmp in "$game"/demo_*.bmp; do
  [ -f "$bmp" ] || continue
  picture=$(basename "$bmp" .bmp)
  convert "$bmp" "build/demo/$picture.png" && echo "picture: build/demo/$picture.png"
done
exit $status
