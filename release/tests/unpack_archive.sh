# Sourced by the release's checks: a temporary folder $tmp (removed on exit),
# ok and fail (fail sets $status, the check's exit code), and the archive
# CPack makes from the build, unpacked in $tmp; $tree is its folder.
# Needs $build, $name and $version; exits when there is no archive.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL $*"; status=1; }
ok() { echo "ok   $*"; }

(cd "$build" && cpack -C Release --config CPackConfig.cmake -B "$tmp/package" >"$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log"; echo "FAIL cpack"; exit 1; }
archive=$tmp/package/$name-$version-win32.zip
[ -f "$archive" ] || { echo "FAIL no $name-$version-win32.zip"; ls "$tmp/package"; exit 1; }
(cd "$tmp" && unzip -q "$archive")
tree=$tmp/$name-$version-win32
