#!/usr/bin/env bash
# The code a game developer copies from the docs compiles clean: every
# snippet of README.txt (an indented block that starts with #include) and
# every ```c and ```cpp block of README.md and docs/release.md is compiled
# with the mingw compilers and -Wall -Wextra -Werror against the headers:
# README.txt's and the ```c blocks as C99 and as C++, the ```cpp blocks as
# C++. A file with no snippet fails too (the extraction lost them).
# Usage: snippet_check.sh <source dir>   ($CC, $CXX: the mingw compilers)
set -uo pipefail
source=$(cd "$1" && pwd)
cc=${CC:-i686-w64-mingw32-gcc} cxx=${CXX:-i686-w64-mingw32-g++}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL $*"; status=1; }
ok() { echo "ok   $*"; }

. "$(dirname "$0")/snippets.sh"

compile() {  # compile <snippet> <language> <doc>
  local snippet=$1 language=$2 doc=$3 log=$tmp/log
  local compiler=$cc flags=(-x c -std=c99)
  [ "$language" = c++ ] && compiler=$cxx flags=(-x c++ -std=c++17)
  if "$compiler" "${flags[@]}" -Wall -Wextra -Werror -I"$source/vornex" -I"$source/pellam" \
       -c "$snippet" -o "$tmp/out.o" >"$log" 2>&1; then
    ok "$doc, the snippet at line $(sed -n '1s/^#line //p' "$snippet"), compiles as $language with -Wall -Wextra"
  else
    fail "$doc, the snippet at line $(sed -n '1s/^#line //p' "$snippet"), as $language:"
    sed "s|$snippet|$doc|" "$log" | sed 's/^/     /'
  fi
}

extract_text "$source/release/README.txt" "$tmp/readme_txt"
extract_markdown "$source/README.md" "$tmp/readme_md"
extract_markdown "$source/docs/release.md" "$tmp/release_md"
for prefix in readme_txt:release/README.txt readme_md:README.md release_md:docs/release.md; do
  doc=${prefix#*:} prefix=${prefix%%:*}
  snippets=("$tmp/$prefix"-*)
  [ -e "${snippets[0]}" ] || { fail "$doc: no snippet found"; continue; }
  for snippet in "${snippets[@]}"; do
    case $snippet in
      *.cpp) compile "$snippet" c++ "$doc" ;;
      *) compile "$snippet" c "$doc"; compile "$snippet" c++ "$doc" ;;
    esac
  done
done
exit $status
