#!/usr/bin/env bash
# The interception benchmark: what the SetRenderState, SetTextureStageState
# and DrawIndexedPrimitiveVB interceptors add to a call of the device's own
# method.
#  - natively, on the recording double: instructions per call counted by
#    callgrind on an -O2 build without sanitizers (build/bench-interception-native),
#    not position-independent, like the code of the Windows DLL (a PIC build
#    adds a program-counter thunk to every function that reads the state);
#  - under Wine, on the real device: nanoseconds per call and their ratio,
#    timed with QueryPerformanceCounter (build/bench-interception-windows).
# Usage: tools/bench-interception.sh [calls]   (default 100000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
calls=${1:-100000}

native=build/bench-interception-native
windows=build/bench-interception-windows

echo "=== native, on the double: instructions per call (callgrind)"
cmake -S . -B "$native" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/linux-m32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG -fno-pie" \
  -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-no-pie" -DGS_SANITIZE=OFF >/dev/null
cmake --build "$native" -j 6 --target interception_bench >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
  "$native/vornex/core/interception_bench" "$calls" >/dev/null 2>"$out/valgrind.log" ||
  { cat "$out/valgrind.log" >&2; exit 1; }
# Each client-request dump names its trigger and holds its instruction total;
# of an intercepted run, the interceptor's own instructions (its self cost,
# inlined helpers included) are read from the function list. The total
# difference also holds what the double's allocations vary between runs.
for f in "$out"/callgrind.out.*; do
  name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
  [ -n "$name" ] || continue
  total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$f")
  method=${name%% *}
  method=${method%%(*}
  own=$(callgrind_annotate --auto=no --threshold=100 "$f" |
        awk -v fn="vx::(anonymous namespace)::$method(" 'index($0, fn) && !index($0, "=>") { gsub(",", "", $1); sum += $1 } END { print sum + 0 }')
  echo "$name|$total|$own"
done | awk -F'|' -v calls="$calls" '
  { split($1, w, " "); cost[w[1], w[2]] = $2 / calls; own[w[1], w[2]] = $3 / calls
    if (!(w[1] in seen)) { seen[w[1]] = 1; order[++n] = w[1] } }
  END {
    printf "%-24s %9s %12s %8s %14s\n", "per call", "original", "intercepted", "extra", "interceptor"
    for (i = 1; i <= n; i++) {
      m = order[i]
      printf "%-24s %9.1f %12.1f %8.1f %14.1f\n", m, cost[m, "original"], cost[m, "intercepted"],
             cost[m, "intercepted"] - cost[m, "original"], own[m, "intercepted"]
    }
    print "(instructions; extra = intercepted - original; interceptor = instructions executed inside the interceptor)"
  }'

echo "=== Wine, on the real device: time per call"
cmake --preset windows -B "$windows" -DGS_BUILD_TESTS=ON >/dev/null
cmake --build "$windows" -j 6 --target interception_wine_bench vornex >/dev/null
source tools/display.sh
gs_start_display
trap 'rm -rf "$out"; gs_stop_display' EXIT
tools/wine-run "$windows/bin/interception_wine_bench.exe" 20000 100
