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

passed=0
failed=0
for preset in native windows; do
  echo "=== $preset: tests"
  log=$(mktemp)
  ctest --preset "$preset" 2>&1 | tee "$log" || true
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
echo
echo "$passed passed, $failed failed"
[ $((passed + failed)) -gt 0 ] || status=1
exit $status
