#!/usr/bin/env bash
# make-archive.sh <build dir> <output dir>: installs the windows build into
# <output dir>/<name>/ and zips that folder as <output dir>/<name>.zip
# (<name> and the release's time from the build's archive.txt). The same
# files give the same archive, whichever folder and whenever it is made:
# entries in the byte order of their names, every entry's time the release's
# SOURCE_DATE_EPOCH (in UTC), modes 644 and 755, no extra fields (owner,
# access times) and no folder entries. Prints the archive's path.
set -euo pipefail
build=$1 out=$2
name=$(sed -n 's/^name=//p' "$build/archive.txt")
epoch=$(sed -n 's/^epoch=//p' "$build/archive.txt")
[ -n "$name" ] && [ -n "$epoch" ] || { echo "make-archive.sh: $build/archive.txt names no archive" >&2; exit 1; }
mkdir -p "$out"
folder=$out/$name
rm -rf "$folder" "$folder.zip"
cmake --install "$build" --prefix "$folder" >/dev/null
find "$folder" -type d -exec chmod 755 {} +
find "$folder" -type f -perm /111 -exec chmod 755 {} +
find "$folder" -type f ! -perm /111 -exec chmod 644 {} +
find "$folder" -exec touch -d "@$epoch" {} +
(cd "$out" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -q "$name.zip" -@)
echo "$folder.zip"
