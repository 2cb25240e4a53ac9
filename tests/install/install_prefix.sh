#!/usr/bin/env bash
# install_prefix: installs the build into a temporary prefix, checks the file list, runs the installed
# program from outside the source tree against the reference frame log, and validates the manual page,
# the desktop entry, the AppStream metadata and the icons with Debian's own tools.
# Usage: install_prefix.sh BUILD_DIR SOURCE_DIR APP_ID BINDIR VERSION
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/expected_files.sh"
build="$1" source="$2" id="$3" bindir="$4" version="$5"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
fail() {
  echo "install_prefix: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || {
  cat "$tmp/install.log" >&2
  fail "cmake --install failed"
}

echo "== file list"
expected_files "$id" "$bindir" flamecube.6 LICENSE README.md >"$tmp/expected"
(cd "$prefix" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort >"$tmp/installed"
diff -u "$tmp/expected" "$tmp/installed" || fail "the installed files differ from the list above"
program="$prefix/$bindir/flamecube"
[ -x "$program" ] || fail "$program is not executable"
if readelf -d "$program" | grep -Eq 'RPATH|RUNPATH'; then fail "the program keeps a library search path"; fi

echo "== the installed program, run from outside the source tree"
mkdir "$tmp/run"
cd "$tmp/run"
"$program" --version >version.txt || fail "--version failed"
[ "$(head -n1 version.txt)" = "flamecube $version" ] || fail "--version's first line is '$(head -n1 version.txt)'"
for lib in SDL AdPlug FFmpeg; do grep -q "^$lib [0-9]" version.txt || fail "--version names no $lib version"; done
"$program" --headless --scene picture --seed 1234 --frame-log frames.txt >/dev/null || fail "the headless run failed"
frames="$(wc -l <frames.txt)"
[ "$frames" -gt 300 ] || fail "the picture scene logged only $frames frames"
head -n "$frames" "$source/tests/data/run_seed1234.framelog" | cmp - frames.txt || fail "the frame log differs from the reference"
[ -z "$(ls -A | grep -v -e '^version.txt$' -e '^frames.txt$')" ] || fail "the run left files behind: $(ls -A)"

echo "== manual page"
page="$prefix/share/man/man6/flamecube.6"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS" ENVIRONMENT EXAMPLES "SEE ALSO"; do
  grep -qx "\.SH $section" "$page" || fail "the manual page has no $section section"
done
warnings="$(groff -ww -z -man -Tutf8 "$page" 2>&1)"
[ -z "$warnings" ] || fail "groff: $warnings"
mandoc -T lint "$page" || fail "mandoc finds fault with the manual page"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "man: $warnings"

echo "== desktop entry and metadata"
desktop="$prefix/share/applications/$id.desktop"
report="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
grep -qx "Exec=flamecube" "$desktop" || fail "the desktop entry does not start the window"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net --pedantic --explain "$metainfo" || fail "appstreamcli finds fault with the metadata"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metadata launches no $id.desktop"
shots="$(grep -o '<image[^>]*>[^<]*</image>' "$metainfo" | sed 's|</image>||; s|.*/||')"
[ -n "$shots" ] || fail "the metadata shows no screenshots"
for shot in $shots; do [ -f "$source/docs/$shot" ] || fail "screenshot $shot is not in docs/"; done

echo "== icons"
for s in $icon_sizes; do
  file "$prefix/share/icons/hicolor/${s}x$s/apps/$id.png" | grep -q "PNG image data, $s x $s, 8-bit/color RGBA" ||
    fail "the ${s}x$s icon is not a $s by $s RGBA PNG"
done
rsvg-convert -w 64 -h 64 -o "$tmp/svg.png" "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ||
  fail "the scalable icon does not render"
file "$tmp/svg.png" | grep -q "PNG image data, 64 x 64" || fail "the scalable icon renders at the wrong size"
echo "install_prefix: all checks passed"
