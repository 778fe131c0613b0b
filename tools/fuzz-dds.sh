#!/usr/bin/env bash
# Fuzzes the DDS reader for a chosen time: libFuzzer (clang, -m32), with
# AddressSanitizer, natively against the DirectX 7 double, seeded with the
# committed DDS fixtures. Prints executions, coverage and findings; crashing
# inputs are kept in build/fuzz-dds/findings/ (each should become a row of the
# damaged-file table in vornex/testing/dds_files.cpp).
# Usage: bash tools/fuzz-dds.sh [seconds, default 60] [jobs, default 1]
# Exit status 1 when libFuzzer stopped on a finding (or failed), else 0.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
jobs=${2:-1}
out=$root/build/fuzz-dds
rm -rf "$out/findings"
mkdir -p "$out/obj" "$out/corpus" "$out/findings"

flags=(-m32 -std=c++17 -g -O1 -fno-omit-frame-pointer -I"$root/vornex"
       -I/usr/src/googletest/googletest/include -I/usr/src/googletest/googletest)
fuzz=(-fsanitize=fuzzer-no-link,address)
sources=("$root"/vornex/core/{attach,device_control,host,interceptors,mip,slot_write}.cpp
         "$root"/vornex/transfer/dds.cpp
         "$root"/vornex/testing/{device,direct3d,direct_draw,dx7_double,formats,object,surface,windows_driver}.cpp
         "$root"/vornex/fuzz/dds_fuzz.cpp)
objects=()
for src in "${sources[@]}"; do
  obj=$out/obj/$(basename "${src%.cpp}").o
  if [ ! -e "$obj" ] || [ "$src" -nt "$obj" ]; then
    clang++ "${flags[@]}" "${fuzz[@]}" -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done
# GoogleTest only for the double's failure reports: built without coverage.
gtest=$out/obj/gtest-all.o
[ -e "$gtest" ] || clang++ "${flags[@]}" -fsanitize=address -c /usr/src/googletest/googletest/src/gtest-all.cc -o "$gtest"
clang++ -m32 -fsanitize=fuzzer,address "${objects[@]}" "$gtest" -lpthread -o "$out/dds_fuzz"

cp "$root"/vornex/transfer/fixtures/*.dds "$out/corpus/"
log=$out/fuzz.log
set +e
parallel=()
# With -jobs libFuzzer runs each job in a process of its own, logging to
# fuzz-<n>.log in the current folder.
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
(cd "$out" && rm -f fuzz-*.log &&
  ./dds_fuzz -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
    "${parallel[@]}" -artifact_prefix="$out/findings/" "$out/corpus" >"$log" 2>&1)
status=$?
set -e
[ "$jobs" -gt 1 ] && cat "$out"/fuzz-*.log >>"$log" 2>/dev/null || true
last=$(grep -E '^#[0-9]+' "$log" | tail -1)
execs=$(grep -E 'stat::number_of_executed_units' "$log" | awk '{s+=$2} END {print s+0}')
echo "fuzz-dds: ${seconds}s, $jobs job(s), exit status $status"
echo "executions: $execs"
echo "last status line: $last"
echo "coverage (edges reached in the instrumented code: reader, core, double): $(echo "$last" | grep -oE 'cov: [0-9]+') $(echo "$last" | grep -oE 'ft: [0-9]+')"
echo "corpus: $(ls "$out/corpus" | wc -l) inputs"
# The reader's own share: edges of dds.cpp's functions that the corpus reaches
# (the rest are the double's failures, which no file can cause).
(cd "$out" && ./dds_fuzz -runs=0 -print_coverage=1 "$out/corpus" 2>&1) |
  awk '/^COVERED_FUNC:.*transfer\/dds\.cpp/ { split($5, e, "/"); hit += e[1]; all += e[2] }
       END { printf "reader coverage (dds.cpp): %d of %d edges\n", hit, all }' || true
findings=$(ls "$out/findings" | wc -l)
echo "findings: $findings"
[ "$findings" -eq 0 ] || ls -la "$out/findings"
grep -m5 -E 'ERROR: AddressSanitizer|dds_fuzz finding|ERROR: libFuzzer' "$log" || true
[ "$status" -eq 0 ] && [ "$findings" -eq 0 ]
