#!/usr/bin/env bash
# Game projects built against the unpacked release archive as its users build
# them, with default link settings, each run under Wine beside the archive's
# DLLs (the game is release/tests/header_use.c; its exit code counts failed
# checks):
#  - CMake with the mingw toolchain: find_package(gamesupport CONFIG) through
#    CMAKE_PREFIX_PATH gives the mingw import libraries, the include folder
#    and the DLLs as the imported targets' locations;
#  - CMake with Clang in MSVC's dialect, linked by lld-link under its default
#    /SAFESEH: the package gives the MSVC import libraries;
#  - mingw gcc with the flags pkg-config reads from lib/pkgconfig;
#  - the package's version file: which requests it meets, and a 64-bit
#    project refused with the reason; a project for another system refused
#    by the package;
#  - a project with no language enabled (LANGUAGES NONE) finds it;
#    COMPONENTS: the known ones give their targets, an unknown one is
#    refused; an archive folder with a file missing is refused at configure
#    time, naming the file.
# Usage: consumer_check.sh <build dir> <source dir> <package name> <version> <kernel32 import library>
set -uo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd) name=$3 version=$4 kernel32=$(realpath "$5")
consumer=$source/release/tests/consumer
. "$(dirname "$0")/unpack_archive.sh"

# configure <folder> [cmake arguments...]: the consumer configured in
# $tmp/<folder> with the archive (or $prefix) on CMAKE_PREFIX_PATH; its
# output in $tmp/<folder>.log.
configure() {
  local dir=$1
  shift
  cmake -G Ninja -S "$consumer" -B "$tmp/$dir" -DCMAKE_PREFIX_PATH="${prefix:-$tree}" "$@" >"$tmp/$dir.log" 2>&1
}
mingw=-DCMAKE_TOOLCHAIN_FILE=$source/cmake/mingw-i686.cmake

# targets_of <folder>: the package's targets the consumer printed.
targets_of() {
  sed -n "s/^-- \($name::[a-z]*\): implib .*/\1/p" "$tmp/$1.log" | tr '\n' ' ' | sed 's/ $//'
}

# cmake_game <folder> <import library suffix> <what> [cmake arguments...]
cmake_game() {
  local dir=$1 suffix=$2 what=$3
  shift 3
  if ! configure "$dir" "$@"; then
    fail_showing "$tmp/$dir.log" "$what: the consumer does not configure"
    return
  fi
  local library missing=
  for library in vornex pellam; do
    local implib=$tree/lib/$library.lib
    [ "$suffix" = .dll.a ] && implib=$tree/lib/lib$library.dll.a
    grep -qxF -- "-- $name::$library: implib $implib, location $tree/$library.dll, include $tree/include" \
      "$tmp/$dir.log" || missing="$missing $name::$library"
  done
  if [ -n "$missing" ]; then
    fail "$what: the package's targets$missing are not the archive's files:"
    grep "^-- $name" "$tmp/$dir.log" | sed 's/^/     /'
    return
  fi
  ok "$what: find_package gives the $suffix import libraries, include/ and the DLLs"
  if ! cmake --build "$tmp/$dir" >"$tmp/$dir.build.log" 2>&1; then
    fail_showing "$tmp/$dir.build.log" "$what: the game does not build"
    return
  fi
  run_game "$tmp/$dir/game.exe" "$what"
}

# run_game <program> <what>: under Wine, beside copies of the DLLs.
run_game() {
  local game=$1 what=$2 code
  cp -n "$tree/vornex.dll" "$tree/pellam.dll" "$(dirname "$game")/"
  "$source/tools/wine-run" "$game" >"$tmp/run.log" 2>&1
  code=$?
  if [ $code -eq 0 ]; then
    ok "$what: the game runs under Wine, every check of it holds"
  else
    fail "$what: the game exits with $code under Wine:"
    tr -d '\r' <"$tmp/run.log" | grep -v '^ok ' | sed 's/^/     /'
  fi
}

cmake_game mingw .dll.a "CMake, mingw" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-i686.cmake"
cmake_game msvc .lib "CMake, Clang in MSVC's dialect, lld-link" \
  -DCMAKE_TOOLCHAIN_FILE="$consumer/clang-msvc.cmake" -DGS_KERNEL32_LIB="$kernel32"

pc_flags=$(PKG_CONFIG_PATH=$tree/lib/pkgconfig pkg-config --cflags --libs "$name" 2>&1)
pc_version=$(PKG_CONFIG_PATH=$tree/lib/pkgconfig pkg-config --modversion "$name" 2>&1)
mkdir -p "$tmp/pkgconfig"
if [ "$pc_version" != "$version" ]; then
  fail "pkg-config: $name's version is '$pc_version'"
# shellcheck disable=SC2086
elif ! i686-w64-mingw32-gcc -Werror "$source/release/tests/header_use.c" $pc_flags -o "$tmp/pkgconfig/game.exe" \
       >"$tmp/pkgconfig.log" 2>&1; then
  fail_showing "$tmp/pkgconfig.log" "pkg-config: mingw gcc with '$pc_flags'"
else
  ok "pkg-config: $name $pc_version, the game built with '$pc_flags'"
  run_game "$tmp/pkgconfig/game.exe" "pkg-config"
fi

# find_package with the mingw toolchain, one consumer argument a case:
#   <argument>|finds|<targets, blank-separated>[|<line>]   configures, finds
#       $version and gives exactly those targets (and prints that line)
#   <argument>|refuses|<the reason's words>        fails, giving that reason
# The version file meets requests of the same major version up to $version
# and ranges holding it; a project with no language enabled yet
# (LANGUAGES NONE) cannot know its pointer size and is left to the compiler
# it enables later; COMPONENTS name the libraries, an unknown one refused.
both="$name::vornex $name::pellam"
index=0
while IFS='|' read -r argument outcome expected line; do
  index=$((index + 1))
  # shellcheck disable=SC2086 # a case may pass several -D arguments
  configure "find$index" "$mingw" $argument
  result=$?
  log=$tmp/find$index.log
  if [ "$outcome" = finds ]; then
    if [ $result -eq 0 ] && grep -qxF -- "-- $name $version" "$log" && [ "$(targets_of "find$index")" = "$expected" ] &&
       { [ -z "$line" ] || grep -qxF -- "-- $line" "$log"; }; then
      ok "$argument: finds $name $version, $expected${line:+, $line}"
    else
      fail_showing "$log" "$argument should find $name $version, $expected${line:+, $line}"
    fi
  elif [ $result -ne 0 ] && tr -s ' \n' ' ' <"$log" | grep -qF "$expected"; then
    ok "$argument: refused, \"$expected\""
  else
    fail_showing "$log" "$argument should be refused with \"$expected\""
  fi
done <<EOF
-DGAMESUPPORT_REQUEST=1|finds|$both
-DGAMESUPPORT_REQUEST=1.0|finds|$both
-DGAMESUPPORT_REQUEST=$version|finds|$both
-DGAMESUPPORT_REQUEST=1.0.0...<2|finds|$both
-DGAMESUPPORT_REQUEST=0.9...1.0|finds|$both
-DGAMESUPPORT_REQUEST=2|refuses|compatible with requested version
-DGAMESUPPORT_REQUEST=1.1|refuses|compatible with requested version
-DGAMESUPPORT_REQUEST=0.9...<1.0|refuses|compatible with requested version
-DGAMESUPPORT_LANGUAGES=NONE|finds|$both
-DGAMESUPPORT_COMPONENTS=vornex|finds|$name::vornex
-DGAMESUPPORT_COMPONENTS=pellam;vornex|finds|$both
-DGAMESUPPORT_COMPONENTS=vornex -DGAMESUPPORT_OPTIONAL_COMPONENTS=bogus|finds|$name::vornex|${name}_bogus_FOUND FALSE
-DGAMESUPPORT_COMPONENTS=vornex;bogus|refuses|$name $version has no component bogus: its components are vornex and pellam.
-DGAMESUPPORT_COMPONENTS=bogus|refuses|$name $version has no component bogus: its components are vornex and pellam.
EOF

# Projects that cannot use the DLLs, with the host's compiler.
if configure host64 -DCMAKE_C_FLAGS=-m64; then
  fail "a 64-bit project finds the package"
elif grep -q "for 32-bit programs only, and this project builds 64-bit ones" "$tmp/host64.log"; then
  ok "a 64-bit project is refused: $(grep -o 'version: .*' "$tmp/host64.log")"
else
  fail_showing "$tmp/host64.log" "a 64-bit project is refused without the reason"
fi
if configure host32 -DCMAKE_C_FLAGS=-m32; then
  fail "a 32-bit Linux project finds the package"
elif tr -s ' \n' ' ' <"$tmp/host32.log" | grep -q "is for 32-bit Windows programs, and this project builds for Linux"; then
  ok "a 32-bit Linux project is refused: $(tr -s ' \n' ' ' <"$tmp/host32.log" | grep -o "$name $version is for [^)]*)")"
else
  fail_showing "$tmp/host32.log" "a 32-bit Linux project is refused without the reason"
fi
# A half-unpacked archive: one file of the package missing, for the
# compiler whose files the package gives (<file> <toolchain>).
index=0
while read -r missing toolchain; do
  index=$((index + 1))
  rm -rf "$tmp/half"
  cp -r "$tree" "$tmp/half"
  rm "$tmp/half/$missing"
  arguments=("$mingw")
  [ "$toolchain" = msvc ] && arguments=(-DCMAKE_TOOLCHAIN_FILE="$consumer/clang-msvc.cmake" -DGS_KERNEL32_LIB="$kernel32")
  prefix=$tmp/half configure "half$index" "${arguments[@]}"
  result=$?
  if [ $result -ne 0 ] && tr -s ' \n' ' ' <"$tmp/half$index.log" |
       grep -qF "$name $version in $tmp/half lacks $missing: unpack the whole archive again."; then
    ok "an archive folder without $missing is refused at configure time ($toolchain), naming it"
  else
    fail_showing "$tmp/half$index.log" "an archive folder without $missing ($toolchain) is not refused naming it"
  fi
done <<EOF
lib/libvornex.dll.a mingw
pellam.dll mingw
include/vornex.h mingw
lib/pellam.lib msvc
EOF
exit $status
