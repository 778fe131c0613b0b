#!/usr/bin/env bash
# The release command: installs what is missing, builds the windows
# configuration and makes the archive
#   build/release/<name>-<version>-win32.zip
# (cmake --install through CPack's ZIP generator), and the same tree unpacked
# in build/release/<name>-<version>-win32/.
# GS_BUILD_DIR (default build/windows) chooses another build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${GS_BUILD_DIR:-build/windows}

bash tools/setup.sh

echo "=== build (windows preset) into $build"
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build"

echo "=== archive"
(cd "$build" && cpack -C Release --config CPackConfig.cmake -B "$root/build/release" >/dev/null)
rm -rf "$root/build/release/_CPack_Packages"
archive=$(ls -t build/release/*-win32.zip | head -n 1)
rm -rf "${archive%.zip}"
(cd build/release && unzip -q "$(basename "$archive")")
unzip -l "$archive" | sed -n '4,$p' | awk 'NF == 4 {print "  " $4}'
echo "archive: $archive"
