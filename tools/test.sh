#!/usr/bin/env bash
# The test command: installs what is missing, builds both configurations and
# runs every test (native unit tests with sanitizers, then the Windows tests
# under Wine on a virtual display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash tools/setup.sh

status=0
for preset in native windows; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

# One CTest job per core, on two cores as on fifteen: the unit tests and
# most Wine tests keep a core busy, and the launcher's end-to-end suites,
# which mostly wait, each have a screen of their own and overlap the rest.
jobs=$(nproc)
[ "$jobs" -ge 2 ] || jobs=2

passed=0
failed=0
for preset in native windows; do
  echo "=== $preset: tests"
  log=$(mktemp)
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log" || true
  # "100% tests passed, 0 tests failed out of 12"
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  rm -f "$log"
  if [ -z "$line" ]; then
    echo "$preset: ctest reported no result"
    status=1
    continue
  fi
  f=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')
  n=$(echo "$line" | sed -E 's/.* tests failed out of ([0-9]+).*/\1/')
  passed=$((passed + n - f))
  failed=$((failed + f))
  [ "$f" -eq 0 ] || status=1
done
# Both fuzzers, briefly over their seed files (and what earlier runs kept),
# so that neither stops building unnoticed: a finding fails the run. The
# launcher's script runs each of its targets; its INI corpus is then read
# under Wine on a display of its own, stopped afterwards.
fuzz_failed=0
echo "=== fuzz: DDS reader"
bash tools/fuzz-dds.sh 10 || fuzz_failed=$((fuzz_failed + 1))
echo "=== fuzz: launcher"
fuzz_display=$root/build/fuzz/wine-display.env
GS_DISPLAY_FILE=$fuzz_display bash tools/fuzz-launcher.sh 5 || fuzz_failed=$((fuzz_failed + 1))
tools/wine-display stop "$fuzz_display"
[ "$fuzz_failed" -eq 0 ] || status=1
echo "fuzzers: $((2 - fuzz_failed)) clean, $fuzz_failed with findings or failing to build"
# Each fuzzer counts as one test in the closing line; CTest must have run some.
[ $((passed + failed)) -gt 0 ] || status=1
passed=$((passed + 2 - fuzz_failed))
failed=$((failed + fuzz_failed))

echo
echo "$passed passed, $failed failed"
exit $status
