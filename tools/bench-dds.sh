#!/usr/bin/env bash
# The DDS loading benchmark on Wine's real DirectDraw: LoadDDS of a 2048×2048
# DXT5 file with its full chain against a minimal loader (create the surface
# from the header, read each level straight into its lock), interleaved
# rounds, medians (build/bench-dds-windows, a Release build).
# Usage: bash tools/bench-dds.sh [rounds]   (default 41)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${1:-41}
windows=build/bench-dds-windows
cmake --preset windows -B "$windows" -DGS_BUILD_TESTS=ON >/dev/null
cmake --build "$windows" -j 6 --target dds_wine_bench vornex >/dev/null
source tools/display.sh
gs_start_display
trap 'gs_stop_display' EXIT
tools/wine-run "$windows/bin/dds_wine_bench.exe" "$rounds"
