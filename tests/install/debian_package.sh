#!/usr/bin/env bash
# debian_package: builds the Debian package from the build, checks its fields and contents, and runs
# lintian on it (no error allowed; anything else it says is printed).
# Usage: debian_package.sh BUILD_DIR APP_ID BINDIR VERSION
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/expected_files.sh"
build="$1" id="$2" bindir="$3" version="$4"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "debian_package: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1 || {
  cat "$tmp/cpack.log" >&2
  fail "cpack failed"
}
deb="$tmp/flamecube_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") was made"
echo "== $(basename "$deb"): $(stat -c %s "$deb") bytes"

echo "== control fields"
dpkg-deb -f "$deb" Package Version Section Depends
section=misc
[ "$bindir" != games ] || section=games
[ "$(dpkg-deb -f "$deb" Section)" = "$section" ] || fail "the section is not $section"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the version is not $version"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libc6 libsdl2 libadplug libavcodec libpng16; do
  [[ "$depends" == *"$lib"* ]] || fail "the computed dependencies name no $lib"
done
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "the package has no long description"

echo "== contents"
expected_files "$id" "$bindir" flamecube.6.gz README.md changelog.gz copyright | sed 's|^|usr/|' >"$tmp/expected"
dpkg-deb --contents "$deb" >"$tmp/contents"
grep -v '^d' "$tmp/contents" | awk '{print $6}' | sed 's|^\./||' | LC_ALL=C sort >"$tmp/files"
diff -u "$tmp/expected" "$tmp/files" || fail "the package's files differ from the list above"
if awk '{print $2}' "$tmp/contents" | grep -vqx root/root; then fail "files not owned by root"; fi

echo "== lintian"
status=0
lintian --fail-on error --display-info --pedantic "$deb" >"$tmp/lintian" 2>&1 || status=$?
grep -v 'running with root privileges' "$tmp/lintian" || echo "(nothing to report)"
[ "$status" -eq 0 ] || fail "lintian reports errors"
# The binary is hardened (checked libc calls, bound at start, relocations read-only): lintian says so.
if grep -q 'hardening-no-' "$tmp/lintian"; then fail "the binary lacks hardening that lintian checks"; fi
echo "debian_package: all checks passed"
