#!/usr/bin/env bash
# The release command: installs what is missing, builds the windows
# configuration and makes the archive
#   build/release/<name>-<version>-win32.zip
# (tools/make-archive.sh: cmake --install, then zip), and the same tree
# unpacked in build/release/<name>-<version>-win32/.
# GS_BUILD_DIR (default build/windows) chooses another build folder. The
# release carries one time, SOURCE_DATE_EPOCH (default: the last commit's).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${GS_BUILD_DIR:-build/windows}

bash tools/setup.sh

echo "=== build (windows preset) into $build"
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build"

echo "=== archive"
archive=$(bash tools/make-archive.sh "$build" "$root/build/release")
unzip -l "$archive" | sed -n '4,$p' | awk 'NF == 4 {print "  " $4}'
echo "archive: $archive"
