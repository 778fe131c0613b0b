#!/usr/bin/env bash
# The interception benchmark: what the interceptors of the six device slots
# add to a call of the device's own method on every way the runtime's frames
# take through them (nothing in force, a state passing while a lock holds,
# stage calls with the bump set-up on), beside the floor where there is one
# (vornex/bench/floors.h: the least a forward of each kind can be).
#  - natively, on the recording double: instructions per call counted by
#    callgrind on an -O2 build without sanitizers (build/bench-interception-native),
#    not position-independent, like the code of the Windows DLL (a PIC build
#    adds a program-counter thunk to every function that reads the state);
#  - under Wine, on the real device: time per call through the device's own
#    method, the floor and the interceptor, interleaved round by round and
#    timed with QueryPerformanceCounter (build/bench-interception-windows), on
#    the stripped vornex.dll as it ships: median ratio with quartiles, and
#    nanoseconds added per call;
#  - in the built vornex.dll: the instructions on each case's path through the
#    interceptor, read from objdump's disassembly at the entry point that the
#    Wine run found in the slot (and the floor's, in the benchmark program).
# Prints the table of the "Interception cost" section of docs/testing.md, with the
# machine's load.
# With runs above 1 the Wine benchmark runs that many times, one after the
# other; the table is the first run's, and the spread of each case's median
# ratio and added nanoseconds over all runs is printed after it.
# Usage: tools/bench-interception.sh [calls] [rounds] [runs]   (default 100000
# 201 1; the Wine batches are calls / 5 calls, scenes calls / 25, draws
# calls / 50, frames calls / 1000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
calls=${1:-100000}
rounds=${2:-201}
runs=${3:-1}

native=build/bench-interception-native
windows=build/bench-interception-windows
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "load before: $(uptime)"
echo "=== native, on the double: instructions per call (callgrind)"
cmake -S . -B "$native" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/linux-m32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG -fno-pie" \
  -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-no-pie" -DGS_SANITIZE=OFF >/dev/null
cmake --build "$native" -j 6 --target interception_bench >/dev/null
valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
  "$native/vornex/bench/interception_bench" "$calls" >/dev/null 2>"$out/valgrind.log" ||
  { cat "$out/valgrind.log" >&2; exit 1; }
# Each client-request dump names its trigger and holds its instruction total;
# of an intercepted run the interceptor's own instructions (its self cost,
# inlined helpers included), of a floor run the floor's, are read from the
# function list. The total difference also holds what the double's
# allocations vary between runs.
for f in "$out"/callgrind.out.*; do
  name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
  [ -n "$name" ] || continue
  total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$f")
  method=${name%% *}
  method=${method%%(*}
  case $name in
    *" floor") fn="vx::bench::Floor$method(" ;;
    *) fn="vx::(anonymous namespace)::$method(" ;;
  esac
  own=$(callgrind_annotate --auto=no --threshold=100 "$f" |
        awk -v fn="$fn" 'index($0, fn) && !index($0, "=>") { gsub(",", "", $1); sum += $1 } END { print sum + 0 }')
  echo "$name|$total|$own"
done | awk -F'|' -v calls="$calls" -v summary="$out/native.txt" '
  { split($1, w, " "); cost[w[1], w[2]] = $2 / calls; own[w[1], w[2]] = $3 / calls
    if (!(w[1] in seen)) { seen[w[1]] = 1; order[++n] = w[1] } }
  END {
    printf "%-32s %9s %9s %12s %12s %8s\n", "per call", "original", "floor", "intercepted", "interceptor", "floor"
    for (i = 1; i <= n; i++) {
      m = order[i]
      printf "%-32s %9.1f %9.1f %12.1f %12.1f %8.1f\n", m, cost[m, "original"], cost[m, "floor"],
             cost[m, "intercepted"], own[m, "intercepted"], own[m, "floor"]
      printf "%s|%.1f|%.1f|%.1f|%.1f|%.1f\n", m, cost[m, "original"], cost[m, "floor"], cost[m, "intercepted"],
             own[m, "intercepted"], own[m, "floor"] > summary
    }
    print "(instructions: totals of each run, then those executed inside the interceptor and inside the floor)"
  }'

echo "=== Wine, on the real device: time per call"
cmake --preset windows -B "$windows" -DGS_BUILD_TESTS=ON >/dev/null
cmake --build "$windows" -j 6 --target interception_wine_bench vornex >/dev/null
source tools/display.sh
gs_start_display
trap 'rm -rf "$out"; gs_stop_display' EXIT
tools/wine-run "$windows/bin/interception_wine_bench.exe" $((calls / 5)) "$rounds" >"$out/wine.txt"
grep -v '^entry' "$out/wine.txt"
cp "$out/wine.txt" "$out/runs.txt"
for ((run = 2; run <= runs; run++)); do
  tools/wine-run "$windows/bin/interception_wine_bench.exe" $((calls / 5)) "$rounds" >>"$out/runs.txt"
done
echo "(row: case, device ns, ratio median q1 q3, ns added; the same four for the floor)"

echo "=== the table"
python3 tools/interception-table.py "$out/native.txt" "$out/wine.txt" "$windows/bin/vornex.dll" \
  "$windows/bin/interception_wine_bench.exe"
if ((runs > 1)); then
  echo "=== spread over $runs runs: median ratio, and ns added, lowest to highest"
  awk '$1 == "row" {
         if (!($2 in low)) { order[++n] = $2; low[$2] = high[$2] = $4; lowAdded[$2] = highAdded[$2] = $7 }
         if ($4 < low[$2]) low[$2] = $4; if ($4 > high[$2]) high[$2] = $4
         if ($7 < lowAdded[$2]) lowAdded[$2] = $7; if ($7 > highAdded[$2]) highAdded[$2] = $7 }
       END { for (i = 1; i <= n; i++) { c = order[i]
               printf "%-48s %s-%s  %s..%s ns\n", c, low[c], high[c], lowAdded[c], highAdded[c] } }' "$out/runs.txt"
fi
echo "load after: $(uptime)"
