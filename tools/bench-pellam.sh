#!/usr/bin/env bash
# pellam's MemCopy against the C library's memcpy (64 B, 4 KiB, 1 MiB blocks):
# natively on an -O2 build without sanitizers, then the Windows build under
# Wine (where memcpy is msvcrt.dll's). Prints figures; it is not a test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

flags=(--no-warn-unused-cli -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DGS_BUILD_TESTS=OFF)

# pellam.dll is not position-independent code (Windows relocates a DLL at
# load), so the native build is not either: the same code model is measured.
echo "=== native (g++ -m32 -O2, not position-independent)"
cmake -S . -B build/bench-native "${flags[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/linux-m32.cmake -DGS_SANITIZE=OFF \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG -fno-pie" -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-no-pie >/dev/null
cmake --build build/bench-native --target pellam_bench -j 6 >/dev/null
build/bench-native/pellam/pellam_bench

echo "=== Windows (mingw-w64 i686 -O2) under Wine"
cmake -S . -B build/bench-windows "${flags[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/bench-windows --target pellam_bench -j 6 >/dev/null
tools/wine-run build/bench-windows/bin/pellam_bench.exe
