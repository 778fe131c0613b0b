#!/usr/bin/env bash
# Checks a built Windows binary as a user would see it:
#  - its import table names only DLLs that every Windows has;
#  - for a DLL with an export list: the export table holds exactly the listed
#    decorated names, nothing more (no undecorated duplicates), and aliases
#    share one address with their target.
# Usage: tools/check-binary.sh BINARY [EXPORT_LIST]
set -euo pipefail
bin=$1
list=${2:-}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
dump=$("$objdump" -p "$bin")
fail=0

system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|msvcrt|ddraw|olepro32|uuid|version|winmm|shlwapi)\.dll$'
while read -r dll; do
  if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$system_dlls"; then
    echo "FAIL: $bin imports $dll, which a plain Windows lacks"; fail=1
  fi
done < <(echo "$dump" | sed -n 's/^\s*DLL Name: //p')

if [ -n "$list" ]; then
  want=$(sed -e 's/#.*//' -e 's/=.*//' -e 's/[[:space:]]//g' "$list" | grep -v '^$' | sort)
  have=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)
  if [ "$want" != "$have" ]; then
    echo "FAIL: export table of $bin differs from $list:"
    diff <(echo "$want") <(echo "$have") | sed 's/^/  /' || true
    fail=1
  fi
  # An alias and its target must be one entry point: the same address.
  rva_of() {
    echo "$dump" | awk -v name="$1" '
      /^Export Address Table/ {eat=1; next}
      /^\[Ordinal\/Name Pointer\] Table/ {eat=0; names=1; next}
      eat && /^[ \t]*\[ *[0-9]+\]/ {i=$0; sub(/^[ \t]*\[ */,"",i); sub(/\].*/,"",i); a=$0; sub(/.*\] /,"",a); split(a,w," "); rva[i+0]=w[1]}
      names && /^[ \t]*\[ *[0-9]+\]/ {i=$0; sub(/^[ \t]*\[ */,"",i); sub(/\].*/,"",i); n=$0; sub(/.*\] /,"",n); if (n==name) print rva[i+0]}'
  }
  while read -r alias target; do
    a=$(rva_of "$alias"); t=$(rva_of "$target")
    if [ -z "$a" ] || [ "$a" != "$t" ]; then
      echo "FAIL: $alias (${a:-missing}) and $target (${t:-missing}) are not one entry point"; fail=1
    fi
  done < <(sed -n 's/#.*//; s/^[[:space:]]*\(_[^[:space:]=]*\)[[:space:]]*=[[:space:]]*\(_[^[:space:]]*\).*/\1 \2/p' "$list")
fi

if [ $fail -eq 0 ]; then echo "ok: $bin"; fi
exit $fail
