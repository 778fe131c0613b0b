#!/usr/bin/env bash
# tools/check-header.sh against headers and lists that stray from each other:
# each case edits a copy of vornex.h or vornex's export list and the check
# must fail; the unedited pair must pass.
set -u
root=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# name | file to edit (header or list) | sed program
cases=(
  "unedited pair|header|"
  "export added to the list without a declaration|list|s|^# Blits (transfer/blit.h)$|&\n_BlitMirror@24|"
  "declaration without its export|header|s|^/\* ---- Blits ---- \*/$|&\n/* x */\nint32_t VORNEX_CALL BlitMirror(uint32_t a);|"
  "argument of another size (double for float)|header|s|SetFogStart(float start)|SetFogStart(double start)|"
  "argument dropped|header|s|SetStencilRef(uint32_t ref)|SetStencilRef(void)|"
  "two declarations swapped|header|/^int32_t VORNEX_CALL EnableFog(void);/{N;N;s|\(.*\)\n\(.*\)\n\(.*\)|\3\n\2\n\1|}"
  "declaration in the wrong group|list|/^_GetGCounter@0[ #]/d;s|^_SetRenderState@8[ #]|_GetGCounter@0\n&|"
  "groups out of order|header|s|^/\* ---- Blits ---- \*/$|@blits@|;s|^/\* ---- DDS loading ---- \*/$|/* ---- Blits ---- */|;s|^@blits@$|/* ---- DDS loading ---- */|"
  "declaration without its comment|header|/Lifts the MultiplyTransform lock/d"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name which program <<<"$entry"
  cp "$root/vornex/vornex.h" "$tmp/vornex.h"
  cp "$root/vornex/exports.txt" "$tmp/exports.txt"
  if [ -n "$program" ]; then
    target=$tmp/vornex.h
    [ "$which" = list ] && target=$tmp/exports.txt
    cp "$target" "$target.before"
    sed -i "$program" "$target"
    if cmp -s "$target" "$target.before"; then
      echo "FAIL $name: the edit changed nothing"
      failures=$((failures + 1))
      continue
    fi
  fi
  sh "$root/tools/check-header.sh" "$tmp/vornex.h" "$tmp/exports.txt" >"$tmp/out" 2>&1
  result=$?
  if [ -z "$program" ] && [ $result -eq 0 ]; then
    echo "ok   $name passes"
  elif [ -n "$program" ] && [ $result -ne 0 ]; then
    echo "ok   $name fails: $(head -n 1 "$tmp/out")"
  else
    echo "FAIL $name: check-header.sh exited $result"
    sed 's/^/     /' "$tmp/out"
    failures=$((failures + 1))
  fi
done
echo "$failures failed"
[ $failures -eq 0 ]
