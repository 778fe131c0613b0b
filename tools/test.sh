#!/usr/bin/env bash
# The test command: installs what is missing, builds both configurations and
# runs every test (native unit tests with sanitizers, then the Windows tests
# under Wine on a virtual display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash tools/setup.sh

# One virtual display and one Wine server for the whole run: each test program
# would otherwise pay for starting its own.
source tools/display.sh
gs_start_display
trap gs_stop_display EXIT

status=0
for preset in native windows; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
for preset in native windows; do
  echo "=== $preset: tests"
  ctest --preset "$preset" || status=1
done
exit $status
