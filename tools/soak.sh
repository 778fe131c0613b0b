#!/usr/bin/env bash
# The soak run (a benchmark, not a test): in the host simulator under Wine,
# cycles of attaching vornex, frames that use every family of its exports,
# and detaching, as a game does across level loads. Prints every 20 cycles
# the process's private bytes, its Win32 heap bytes, the DirectDraw surfaces,
# the GDI and USER objects and the references on the host's device and
# DirectDraw object (hostsim/soak_host.cpp), then the same frames without the
# library for comparison.
# Usage: tools/soak.sh [cycles [frames]]   (default 200 cycles of 300 frames)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cycles=${1:-200}
frames=${2:-300}

build=build/soak-windows
cmake --preset windows -B "$build" -DGS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 6 --target soak_host vornex >/dev/null
source tools/display.sh
gs_start_display
trap gs_stop_display EXIT
tools/wine-run "$build/bin/soak_host.exe" "$cycles" "$frames"
echo
tools/wine-run "$build/bin/soak_host.exe" "$cycles" "$frames" control
