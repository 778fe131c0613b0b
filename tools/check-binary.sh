#!/bin/sh
# Checks a built Windows binary's tables as objdump reads them, as a user
# would see them:
#  - it imports from system DLLs only (a player's Windows has nothing else);
#  - given an export list: the exported names are exactly the names of the
#    list, and each "A = B" line of the list names one entry point under both
#    names (no undecorated duplicates, no extra entry points).
# Usage: check-binary.sh <binary> [<export list>]   (objdump: $OBJDUMP)
set -eu
dll=$1 list=${2:-}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$objdump" -p "$dll" >"$tmp/dump"
status=0

if [ -n "$list" ]; then

# Names in the list: the left-hand names, comments dropped.
sed -e 's/#.*//' -e 's/=.*//' -e 's/[[:space:]]//g' "$list" | grep -v '^$' | sort >"$tmp/listed"

# The name pointer table, lines "[  i] _Name@N", i indexing the export address
# table, whose lines read "[  i] +base[  o] rva Export RVA".
sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/ s/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\] \([^[:space:]]*\)$/\2 \1/p' \
  "$tmp/dump" | sort >"$tmp/names"
sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\] +base\[[[:space:]]*[0-9]*\] \([0-9a-fA-F]*\) Export RVA$/\1 \2/p' \
  "$tmp/dump" >"$tmp/addresses"
cut -d' ' -f1 "$tmp/names" >"$tmp/exported"
if ! cmp -s "$tmp/listed" "$tmp/exported"; then
  echo "exported names differ from $list (< listed, > exported):"
  diff "$tmp/listed" "$tmp/exported" || true
  status=1
fi

address_of() {
  index=$(awk -v n="$1" '$1 == n {print $2}' "$tmp/names")
  [ -n "$index" ] && awk -v i="$index" '$1 == i {print $2}' "$tmp/addresses"
}
# Each "A = B" line: one entry point under two names; every other name its own.
sed -e 's/#.*//' -e 's/[[:space:]]//g' "$list" | { grep '=' || true; } >"$tmp/aliases"
while IFS='=' read -r alias target; do
  a=$(address_of "$alias") t=$(address_of "$target")
  if [ -z "$a" ] || [ "$a" != "$t" ]; then
    echo "$alias is at '$a', $target at '$t': not one entry point"
    status=1
  fi
done <"$tmp/aliases"
distinct=$(cut -d' ' -f2 "$tmp/addresses" | sort -u | wc -l)
expected=$(( $(wc -l <"$tmp/listed") - $(wc -l <"$tmp/aliases") ))
if [ "$distinct" -ne "$expected" ]; then
  echo "$distinct distinct entry points, expected $expected"
  status=1
fi
fi

# Imports: system DLLs only.
awk '/DLL Name:/ {print $3}' "$tmp/dump" | sort -u >"$tmp/imports"
if [ ! -s "$tmp/imports" ]; then
  echo "no import table found in the objdump output"
  status=1
fi
while read -r name; do
  case $(echo "$name" | tr 'A-Z' 'a-z') in
    kernel32.dll|msvcrt.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll|\
    comctl32.dll|comdlg32.dll|shlwapi.dll|version.dll|winmm.dll|uuid.dll) ;;
    *) echo "imports $name, which is not a system DLL"; status=1 ;;
  esac
done <"$tmp/imports"

if [ $status -eq 0 ]; then
  [ -n "$list" ] && echo "$(basename "$dll"): $(wc -l <"$tmp/exported") exports as listed"
  echo "$(basename "$dll"): imports $(tr '\n' ' ' <"$tmp/imports")"
fi
exit $status
