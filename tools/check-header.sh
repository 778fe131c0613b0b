#!/bin/sh
# Checks a library's public C header against its export list:
#  - the header's groups ("/* ---- Title ---- */") are the list's groups, in
#    the list's order (a group line of the list is a comment line after a
#    blank line and before an export, a blank line or the end; its title is
#    the text before " (" or a final "."), and each group declares the
#    list's exports of that group, one declaration per export, in the
#    list's order: nothing missing, nothing extra;
#  - each declaration has a one-line comment on the line before it;
#  - compiled with the cross compiler, every declared function is referenced
#    under the decorated name of the list: _Name@N with N the size of the
#    declared arguments.
# Usage: check-header.sh <header> <export list>   (compiler: $CC, nm: $NM)
set -eu
header=$1 list=$2
cc=${CC:-i686-w64-mingw32-gcc}
nm=${NM:-i686-w64-mingw32-nm}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

# The list: "G title" and "E cname" lines in order; decorated names apart.
awk '
  function flush_group() { if (pending != "") { print "G " pending; pending = "" } }
  {
    line = $0
    if (line ~ /^#/) {
      if (prev_blank) { t = line; sub(/^#[ \t]*/, "", t); sub(/[ \t]*\(.*$/, "", t); sub(/\.$/, "", t); pending = t }
      else pending = ""
      prev_blank = 0; prev_comment = 1; next
    }
    sub(/#.*/, "", line); gsub(/[ \t]/, "", line)
    if (line == "") { flush_group(); prev_blank = 1; next }
    flush_group()
    sub(/=.*/, "", line)
    print line >> "'"$tmp"'/decorated"
    c = line; sub(/^_/, "", c); sub(/@[0-9]+$/, "", c)
    print "E " c
    prev_blank = 0
  }
  END { flush_group() }' "$list" >"$tmp/list-order"

# The header: groups, declarations, and declarations without their comment.
awk '
  /^\/\* ---- .* ---- \*\/$/ { t = $0; sub(/^\/\* ---- /, "", t); sub(/ ---- \*\/$/, "", t); print "G " t; prev = ""; next }
  /_CALL[ \t]+[A-Za-z_][A-Za-z0-9_]*\(/ && !/^#/ {
    n = $0; sub(/\(.*/, "", n); sub(/.*[ \t*]/, "", n); print "E " n
    if (prev !~ /^\/\* .* \*\/$/ || prev ~ /^\/\* ---- /) print n >> "'"$tmp"'/uncommented"
  }
  { if ($0 != "") prev = $0 }' "$header" >"$tmp/header-order"

if ! cmp -s "$tmp/list-order" "$tmp/header-order"; then
  echo "$(basename "$header") does not declare the groups and exports of $(basename "$list") in its order"
  echo "(< list, > header; G: group, E: export):"
  diff "$tmp/list-order" "$tmp/header-order" || true
  status=1
fi
if [ -s "$tmp/uncommented" ]; then
  echo "declarations without a one-line comment before them: $(tr '\n' ' ' <"$tmp/uncommented")"
  status=1
fi

# Decorated names as the compiler makes them from the declarations.
{
  printf '#include "%s"\n' "$(cd "$(dirname "$header")" && pwd)/$(basename "$header")"
  printf 'typedef void (*any_function)(void);\nconst any_function referenced[] = {\n'
  sed -n 's/^E \(.*\)/    (any_function)\&\1,/p' "$tmp/header-order"
  printf '    0\n};\n'
} >"$tmp/references.c"
if ! "$cc" -c -std=c99 -Wall -Werror -o "$tmp/references.o" "$tmp/references.c"; then
  echo "$(basename "$header") does not compile as C with $cc"
  exit 1
fi
"$nm" -u "$tmp/references.o" | awk '{print $NF}' | sort >"$tmp/compiled"
sort "$tmp/decorated" >"$tmp/listed"
if ! cmp -s "$tmp/listed" "$tmp/compiled"; then
  echo "decorated names of the declarations differ from $(basename "$list") (< listed, > declared):"
  diff "$tmp/listed" "$tmp/compiled" || true
  status=1
fi

if [ $status -eq 0 ]; then
  echo "$(basename "$header"): $(grep -c '^E ' "$tmp/header-order") declarations in $(grep -c '^G ' "$tmp/header-order") groups, as $(basename "$list") lists them"
fi
exit $status
