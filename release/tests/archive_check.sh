#!/usr/bin/env bash
# The release archive as a user gets it: tools/make-archive.sh makes it from the build, and
# the unpacked tree is checked:
#  - it holds exactly the files of the release, the headers as in the source;
#  - the binaries import only system DLLs, the DLLs export exactly their
#    lists (tools/check-binary.sh); the sample folder's copies are the same;
#  - the DLLs are stripped, with a debug link to the .debug file beside them
#    that holds their debug information (addr2line finds an export's source);
#  - the licence and the change log are the repository's; the headers'
#    version macros, the change log's newest entry and the package files
#    give the release's version;
#  - Windows reads each binary's version resource (version_info.exe under
#    Wine): version, product and company name, copyright, description,
#    original file name; README.txt's LoadedFileVersion, built into a program
#    beside the DLLs, reads each header's version macros;
#  - the sample folder starts with the launcher: the player's road through
#    it (tools/launch-sample.sh) reaches the game and its picture.
# Usage: archive_check.sh <build dir> <source dir> <package name> <version> <product name> <company> <copyright>
# ($OBJDUMP, $ADDR2LINE: binutils for i686 mingw; $CC: its C compiler)
set -uo pipefail
build=$1 source=$2 name=$3 version=$4 product=$5 company=$6 copyright=$7
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
cc=${CC:-i686-w64-mingw32-gcc}
addr2line=${ADDR2LINE:-i686-w64-mingw32-addr2line}
. "$(dirname "$0")/unpack_archive.sh"

expected="CHANGELOG.md
LICENSE.txt
README.txt
include/pellam.h
include/vornex.h
launcher.exe
lib/cmake/$name/${name}Config.cmake
lib/cmake/$name/${name}ConfigVersion.cmake
lib/libpellam.dll.a
lib/libvornex.dll.a
lib/pellam.def
lib/pellam.lib
lib/vornex.def
lib/vornex.lib
lib/pkgconfig/$name.pc
pellam.dll
pellam.dll.debug
sample/About.txt
sample/DemoGame.exe
sample/Launcher.INI
sample/banner.bmp
sample/launcher.exe
sample/pellam.dll
sample/texture.dds
sample/vornex.dll
vornex.dll
vornex.dll.debug"
(cd "$tree" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$tmp/files"
if [ "$(cat "$tmp/files")" = "$(printf '%s\n' "$expected" | LC_ALL=C sort)" ]; then
  ok "the archive holds the $(wc -l <"$tmp/files") files of the release"
else
  fail "the archive's files (< expected, > found):"
  diff <(printf '%s\n' "$expected" | LC_ALL=C sort) "$tmp/files"
fi
for library in vornex pellam; do
  cmp -s "$tree/include/$library.h" "$source/$library/$library.h" && ok "include/$library.h is $library/$library.h" ||
    fail "include/$library.h differs from $library/$library.h"
  macros=
  for part in MAJOR MINOR PATCH; do
    macros="$macros.$(sed -n "s/^#define ${library^^}_VERSION_$part \([0-9][0-9]*\)\$/\1/p" "$tree/include/$library.h")"
  done
  [ "${macros#.}" = "$version" ] && ok "$library.h's ${library^^}_VERSION_* macros give $version" ||
    fail "$library.h's ${library^^}_VERSION_* macros give '${macros#.}', the release is $version"
done
for file in LICENSE.txt CHANGELOG.md; do
  cmp -s "$tree/$file" "$source/$file" && ok "$file is the repository's" || fail "$file differs from the repository's"
done
grep -qF "$copyright" "$tree/LICENSE.txt" && grep -q "^MIT License" "$tree/LICENSE.txt" &&
  ok "LICENSE.txt: the MIT licence, $copyright" || fail "LICENSE.txt is not the MIT licence of '$copyright'"
newest=$(grep -m 1 '^## ' "$tree/CHANGELOG.md")
[ "$newest" = "## $version" ] && ok "CHANGELOG.md's newest entry is $version" ||
  fail "CHANGELOG.md's newest entry is '$newest', the release is $version"
package_version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$tree/lib/cmake/$name/${name}ConfigVersion.cmake")
pc_version=$(sed -n 's/^Version: //p' "$tree/lib/pkgconfig/$name.pc")
[ "$package_version" = "$version" ] && [ "$pc_version" = "$version" ] &&
  ok "the CMake package and $name.pc are version $version" ||
  fail "the CMake package is version '$package_version', $name.pc '$pc_version', the release $version"

for binary in vornex.dll pellam.dll launcher.exe; do
  list=
  [ "$binary" = launcher.exe ] || list=$source/${binary%.dll}/exports.txt
  if OBJDUMP=$objdump sh "$source/tools/check-binary.sh" "$tree/$binary" $list >"$tmp/out"; then
    ok "$(tr '\n' ' ' <"$tmp/out")"
  else
    fail "$binary: $(tr '\n' ' ' <"$tmp/out")"
  fi
  cmp -s "$tree/$binary" "$tree/sample/$binary" && ok "sample/$binary is $binary" || fail "sample/$binary differs from $binary"
done

for dll in vornex.dll pellam.dll; do
  sections=$("$objdump" -h "$tree/$dll")
  debug_sections=$("$objdump" -h "$tree/$dll.debug")
  if grep -q ' \.debug_' <<<"$sections"; then
    fail "$dll still has debug sections"
  elif ! grep -q ' \.gnu_debuglink' <<<"$sections" ||
       ! "$objdump" -s -j .gnu_debuglink "$tree/$dll" | grep -q "${dll:0:6}"; then
    fail "$dll has no debug link to $dll.debug"
  elif ! grep -q ' \.debug_info' <<<"$debug_sections" || ! grep -q ' \.debug_line' <<<"$debug_sections"; then
    fail "$dll.debug holds no debug information"
  else
    ok "$dll stripped ($(stat -c %s "$tree/$dll") bytes), its debug information in $dll.debug ($(stat -c %s "$tree/$dll.debug") bytes)"
  fi
done
# A crash address in vornex.dll read back to its source through the link.
base=$("$objdump" -p "$tree/vornex.dll" | awk '/^ImageBase/ {print $2}')
index=$("$objdump" -p "$tree/vornex.dll" | sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\] _SetRenderState@8$/\1/p')
rva=$("$objdump" -p "$tree/vornex.dll" | sed -n "s/^[[:space:]]*\[[[:space:]]*$index\] +base\[[[:space:]]*[0-9]*\] \([0-9a-fA-F]*\) Export RVA$/\1/p")
where=$( (cd "$tree" && "$addr2line" -f -e vornex.dll "$(printf '0x%x' $((0x$base + 0x$rva)))") | tr '\n' ' ')
if grep -q 'vornex/state/render_state\.cpp:[0-9]' <<<"$where"; then
  ok "addr2line reads _SetRenderState@8's address as $where"
else
  fail "addr2line reads _SetRenderState@8's address as '$where'"
fi

declare -A description=(
  [vornex.dll]="DirectX 7 device extensions for the game runtime"
  [pellam.dll]="Memory and record access for the game runtime"
  [launcher.exe]="Game launcher")
for binary in vornex.dll pellam.dll launcher.exe; do
  "$source/tools/wine-run" "$build/bin/version_info.exe" "$(printf 'Z:%s' "$tree/$binary" | tr / '\\')" >"$tmp/version" 2>&1
  tr -d '\r' <"$tmp/version" >"$tmp/version.txt"
  type=DLL
  [ "$binary" = launcher.exe ] && type=application
  missing=
  for line in "FileVersionNumber=$version.0" "FileType=$type" "ProductName=$product" "ProductVersion=$version" \
              "CompanyName=$company" "LegalCopyright=$copyright" \
              "FileVersion=$version" "OriginalFilename=$binary" "FileDescription=${description[$binary]}"; do
    grep -qxF "$line" "$tmp/version.txt" || missing="$missing [$line]"
  done
  if [ -z "$missing" ]; then
    ok "$binary's version resource: $(grep -E '^(FileVersion|ProductName|CompanyName|FileDescription)=' "$tmp/version.txt" | tr '\n' ' ')"
  else
    fail "$binary's version resource lacks$missing; Windows read:"
    sed 's/^/     /' "$tmp/version.txt"
  fi
done

# README.txt's way of reading a loaded DLL's version, built into a program
# beside the archive's DLLs: it must read each header's version macros.
. "$(dirname "$0")/snippets.sh"
extract_text "$tree/README.txt" "$tmp/readme"
snippet=$(grep -l '^int LoadedFileVersion(' "$tmp"/readme-*.c | head -n 1)
mkdir -p "$tmp/versions"
cp "$tree/vornex.dll" "$tree/pellam.dll" "$tmp/versions/"
if [ -z "$snippet" ]; then
  fail "README.txt shows no LoadedFileVersion"
elif ! "$cc" -Wall -Wextra -Werror -I"$tree/include" "$source/release/tests/version_check.c" "$snippet" -lversion \
       -o "$tmp/versions/version_check.exe" >"$tmp/versions.log" 2>&1; then
  fail_showing "$tmp/versions.log" "README.txt's LoadedFileVersion does not build"
elif "$source/tools/wine-run" "$tmp/versions/version_check.exe" >"$tmp/versions.log" 2>&1; then
  ok "README.txt's LoadedFileVersion: $(tr -d '\r' <"$tmp/versions.log" | tr '\n' ' ')"
else
  fail_showing "$tmp/versions.log" "README.txt's LoadedFileVersion under Wine"
fi

cp -r "$tree/sample" "$tmp/game"
if bash "$source/tools/launch-sample.sh" "$tmp/game" >"$tmp/road" 2>&1; then
  ok "the sample folder starts with its launcher: $(grep -c '^\[ ok \]' "$tmp/road") checks of the road hold"
else
  fail "the player's road through the sample folder:"
  sed 's/^/     /' "$tmp/road"
fi
exit $status
