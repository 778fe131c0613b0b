#!/usr/bin/env bash
# Runs the Wine tests many times at once while other cores are kept busy, to
# bring out what only a loaded machine shows (a program dying at exit, an
# object used after the platform destroyed it, a result that depends on
# timing). Every test of the label runs up to REPEAT times, JOBS at a time,
# in one CTest run (one virtual display and Wine session per display depth);
# a test that fails once is not repeated, and its output is printed.
#
# Usage: bash tools/stress-tests.sh [REPEAT, default 20] [JOBS, default the
#        number of cores] [BUSY cores, default half of them] [ctest args...]
# The default selection is the label wine (the 24-bit and the 16-bit display
# variants) without the launcher's e2e suites; further arguments go to ctest
# as they are (-R attach, -L e2e ...). Needs the windows build
# (cmake --build --preset windows). Ends with the failures counted per test;
# exit status 0 when none failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=$(nproc)
repeat=${1:-20}
jobs=${2:-$cores}
busy=${3:-$((cores / 2))}
shift $(($# < 3 ? $# : 3))
select=("$@")
[ ${#select[@]} -gt 0 ] || select=(-L wine -LE e2e)
build=$root/build/windows
[ -f "$build/CTestTestfile.cmake" ] || { echo "no windows build in $build" >&2; exit 2; }

# The load: plain busy loops, each bounded by a time limit in case this
# script is killed, and ended by it when the run is over.
loaders=()
stop_load() {
  for pid in "${loaders[@]}"; do kill "$pid" 2>/dev/null; done
  wait "${loaders[@]}" 2>/dev/null
  loaders=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM
for _ in $(seq 1 "$busy"); do
  timeout 3h sh -c 'while :; do :; done' &
  loaders+=($!)
done

log=$(mktemp)
echo "stress: ${select[*]}, each test up to $repeat times, $jobs at a time, $busy busy cores; load: $(uptime)"
start=$(date +%s)
ctest --test-dir "$build" "${select[@]}" -j "$jobs" --repeat "until-fail:$repeat" --output-on-failure \
  --timeout 600 >"$log" 2>&1
rc=$?
end=$(date +%s)
stop_load

# Each failure with its output: CTest prints the output of a failed test
# right after its result line, up to the next result line.
result='^ *([0-9]+/[0-9]+ )?Test +#[0-9]+: '
awk -v result="$result" '$0 ~ result { show = ($0 !~ / Passed +[0-9.]+ sec/) } show && !/^ *Start +[0-9]+: / { print }' "$log"
echo
echo "=== failures per test"
grep -E "$result" "$log" | grep -vE ' Passed +[0-9.]+ sec' |
  sed -E 's/^ *([0-9]+\/[0-9]+ )?Test +#[0-9]+: ([^ ]+) [ .]*(\*\*\*)?([A-Za-z ]+[a-z]).*/\2: \4/' | sort | uniq -c || true
grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -n 1
echo "stress: $((end - start)) s, ctest exit status $rc; load at the end: $(uptime)"
rm -f "$log"
exit $rc
