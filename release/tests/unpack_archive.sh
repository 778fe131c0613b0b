# Sourced by the release's checks: a temporary folder $tmp (removed on exit),
# ok, fail and fail_showing (a failure sets $status, the check's exit code), and the archive
# tools/make-archive.sh makes from the build, unpacked in $tmp; $tree is its
# folder. Needs $build, $source, $name and $version; exits when there is no
# archive.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL $*"; status=1; }
ok() { echo "ok   $*"; }
# fail_showing <log> <what>: a failure and the log that shows it, indented.
fail_showing() { fail "$2:"; sed 's/^/     /' "$1"; }

bash "$source/tools/make-archive.sh" "$build" "$tmp/package" >"$tmp/package.log" 2>&1 ||
  { cat "$tmp/package.log"; echo "FAIL tools/make-archive.sh"; exit 1; }
archive=$tmp/package/$name-$version-win32.zip
[ -f "$archive" ] || { echo "FAIL no $name-$version-win32.zip"; ls "$tmp/package"; exit 1; }
(cd "$tmp" && unzip -q "$archive")
tree=$tmp/$name-$version-win32
