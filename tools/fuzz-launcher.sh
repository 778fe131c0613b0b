#!/usr/bin/env bash
# Fuzzes the launcher's file logic with libFuzzer and AddressSanitizer (and
# UndefinedBehaviorSanitizer) on the native 32-bit build: the value
# conversions, the About text reader, the INI reader, the remembered
# choice written and read back, and the corner picture's bitmap check
# against a model of what the picture loader reads. A tool, not a test: it builds its own
# programs into build/fuzz and runs each for the given number of seconds.
#
# Usage: bash tools/fuzz-launcher.sh [seconds per target, default 60] [target...]
# With the windows build present, the INI corpus is then replayed under Wine
# against the system's profile reader.
# Targets: every launcher/fuzz/fuzz_<target>.cpp (default: all of them).
# Corpora grow in build/fuzz/corpus/<target> from run to run; an input that
# breaks a check is kept in build/fuzz/findings/<target>/ and the run of that
# target stops there (replay it with build/fuzz/fuzz_<target> <file>).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in launcher/fuzz/fuzz_*.cpp; do
    t=${src##*/fuzz_}
    targets+=("${t%.cpp}")
  done
fi

out=build/fuzz
mkdir -p "$out"
logic=(launcher/logic/iniMod.cpp launcher/logic/varMod.cpp launcher/logic/frmMainLogic.cpp
       launcher/logic/frmAboutLogic.cpp launcher/logic/pictureFile.cpp)
flags=(-m32 -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -Ilauncher/logic -Ilauncher/fuzz)

# A few seeds in the launcher's own forms, so each run starts from real files.
seed() {  # target name bytes...
  mkdir -p "$out/corpus/$1"
  printf '%b' "$3" > "$out/corpus/$1/seed-$2"
}
x511=$(printf 'x%.0s' {1..511})
v600=$(printf 'v%.0s' {1..600})
seed convert colour '&H00808080'
seed convert number ' -2.5E1 '
seed convert res '1024x768 60hz'
seed convert path 'C:\\Games\\Run\\game.exe'
seed about lines 'first\r\nsecond\rthird\nstill third'
seed ini launcher 'Details\nProgram Name\nZiv Program\n[Details]\r\nProgram Name = Star Hopper\r\n[Resolutions]\r\nRes[0]=640x480\r\n'
seed ini settings 'Settings\nOption\n0\n[Settings]\r\nOption = 1\r\nResIndex = -1\r\n'
seed ini bom 's\nk\nd\n\xef\xbb\xbf[s]\r\nk="caf\xc3\xa9"\r\n'
# Values about the 511-character buffer, quoted and not: mutations reach the
# cut from both sides.
seed ini long "s\nk\n\"$x511\"\n[s]\r\nk=$v600\r\nj='$x511'\r\n"
seed ini utf16 's\nk\nd\n\xff\xfe[\0s\0]\0\r\0\n\0k\0=\0v\0'
seed settings choice '\x23\x01\x02\x03\x01\x00\x00\x00\xff\xff\xff\xff'
# Whole bitmaps: 2 by 2 24-bit, 16-bit with colour masks, 4-bit run-length
# coded, and the first behind a saved picture's header.
seed picture rgb24 '\x42\x4d\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x00\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22'
seed picture bitfields '\x42\x4d\x46\x00\x00\x00\x00\x00\x00\x00\x42\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00\x10\x00\x03\x00\x00\x00\x04\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xf8\x00\x00\xe0\x07\x00\x00\x1f\x00\x00\x00\x22\x22\x22\x22'
seed picture rle4 '\x42\x4d\x7e\x00\x00\x00\x00\x00\x00\x00\x76\x00\x00\x00\x28\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x01\x00\x04\x00\x02\x00\x00\x00\x08\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x10\x20\x30\x00\x02\x11\x00\x00\x02\x22\x00\x01'
seed picture saved-picture '\x6c\x74\x00\x00\x46\x00\x00\x00\x42\x4d\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x00\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22\x22'

printf '%-10s %12s %10s %10s %8s %8s\n' target executions exec/s coverage corpus findings
status=0
for t in "${targets[@]}"; do
  src=launcher/fuzz/fuzz_$t.cpp
  [ -f "$src" ] || { echo "no target $t" >&2; exit 2; }
  clang++ "${flags[@]}" "${logic[@]}" "$src" -o "$out/fuzz_$t"
  mkdir -p "$out/findings/$t" "$out/corpus/$t"
  log=$out/fuzz_$t.log
  rc=0
  ASAN_OPTIONS=detect_leaks=1 "$out/fuzz_$t" "$out/corpus/$t" -max_total_time="$seconds" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$out/findings/$t/" >"$log" 2>&1 || rc=$?
  execs=$(awk '/^stat::number_of_executed_units:/ {n = $2} END {print n}' "$log")
  speed=$(awk '/^stat::average_exec_per_sec:/ {n = $2} END {print n}' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | awk '{print $2}' | tail -n1)
  corpus=$(find "$out/corpus/$t" -type f | wc -l)
  findings=$(find "$out/findings/$t" -type f | wc -l)
  printf '%-10s %12s %10s %10s %8s %8s\n' "$t" "${execs:-?}" "${speed:-?}" "${cov:-?}" "$corpus" "$findings"
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "  $t stopped (exit $rc); see $log:" >&2
    grep -E 'check failed|ERROR: |SUMMARY' "$log" | head -n 5 | sed 's/^/    /' >&2
  fi
done

# Our INI reader against the system's over the INI corpus, under Wine, when
# the windows build is there (cmake --build --preset windows).
replay=build/windows/bin/ini_replay_windows.exe
if [[ " ${targets[*]} " == *" ini "* ]] && [ -f "$replay" ]; then
  echo "=== the INI corpus under Wine: our reader against GetPrivateProfileStringA"
  corpus=$(echo "Z:$root/$out/corpus/ini" | tr / '\\')
  tools/wine-run "$replay" "$corpus" || status=1
fi
exit $status
