#!/usr/bin/env bash
# The same release from any folder: the sources copied into two folders of
# other names and depths, each built there (windows configuration, the
# deliverables only, in its own build/windows) and archived by
# tools/make-archive.sh with the same SOURCE_DATE_EPOCH. The two archives,
# and every file in them, must be the same bytes, and no file may hold the
# path of either folder (the import libraries' member names, the debug
# information, __FILE__).
# Usage: reproducible_check.sh <source dir> <SOURCE_DATE_EPOCH>
set -uo pipefail
source=$(cd "$1" && pwd) epoch=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL $*"; status=1; }
ok() { echo "ok   $*"; }

folders=("$tmp/a/src" "$tmp/another-folder/deeper/gamesupport")
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source" ls-files -co --exclude-standard -z >"$tmp/files"
else
  (cd "$source" && find . -path ./build -prune -o -type f -print0) >"$tmp/files"
fi
# Both copies first, so that they are copies of the same sources.
for folder in "${folders[@]}"; do
  mkdir -p "$folder"
  (cd "$source" && xargs -0 cp --parents -t "$folder" <"$tmp/files")
done
for folder in "${folders[@]:1}"; do
  diff -rq "${folders[0]}" "$folder" >/dev/null || { fail "the sources changed while they were copied"; exit 1; }
done
archives=()
for folder in "${folders[@]}"; do
  if ! (cd "$folder" && export SOURCE_DATE_EPOCH=$epoch &&
        cmake --preset windows -DGS_BUILD_TESTS=OFF && cmake --build --preset windows -- -j4) >"$folder.log" 2>&1; then
    fail "the release does not build in $folder:"
    tail -n 30 "$folder.log" | sed 's/^/     /'
    exit 1
  fi
  archive=$(bash "$folder/tools/make-archive.sh" "$folder/build/windows" "$folder/build/release" 2>"$folder.archive.log") ||
    { fail "no archive in $folder:"; sed 's/^/     /' "$folder.archive.log"; exit 1; }
  archives+=("$archive")
done

one=${archives[0]%.zip} other=${archives[1]%.zip}
count=$(cd "$one" && find . -type f | wc -l)
differing=$(diff -rq "$one" "$other" 2>&1)
if [ -z "$differing" ]; then
  ok "the $count files built in two folders are the same bytes"
else
  fail "files built in two folders differ:"
  sed 's/^/     /' <<<"$differing"
fi
if cmp -s "${archives[0]}" "${archives[1]}"; then
  ok "the archives built in two folders are the same bytes ($(stat -c %s "${archives[0]}") bytes)"
else
  fail "the archives built in two folders differ"
  cmp -l "${archives[0]}" "${archives[1]}" | head -n 5 | sed 's/^/     /'
fi

# No folder's path inside, in any spelling the tools write (as it is, or
# with every character but letters and digits turned into an underscore, as
# GNU dlltool names an import library's members).
for folder in "${folders[@]}"; do
  for spelling in "$folder" "$tmp" "$(sed 's/[^A-Za-z0-9]/_/g' <<<"$tmp")"; do
    holders=$(cd "${folder}/build/release" && grep -rlaF -- "$spelling" . 2>/dev/null)
    [ -z "$holders" ] || fail "the release built in $folder holds '$spelling' in: $(tr '\n' ' ' <<<"$holders")"
  done
done
[ $status -eq 0 ] && ok "no file of either release holds its folder's path"
for library in vornex pellam; do
  members=$(i686-w64-mingw32-ar t "$one/lib/lib$library.dll.a")
  if grep -qv "^lib${library}_dll_a_[a-z0-9]*\.o\$" <<<"$members"; then
    fail "lib$library.dll.a has members named after more than the library: $(grep -v "^lib${library}_dll_a_" <<<"$members" | head -n 3 | tr '\n' ' ')"
  else
    ok "lib$library.dll.a's $(wc -l <<<"$members") members are named after the library alone ($(head -n 2 <<<"$members" | tr '\n' ' ')...)"
  fi
done
exit $status
