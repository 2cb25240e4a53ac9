#!/usr/bin/env bash
# wine_prefix.sh TEMPLATE DEST: a Wine prefix of the test's own at DEST, from the TEMPLATE that `--make` made.
#
# wine_prefix.sh --make TEMPLATE: makes the template once (wineboot takes seconds; the prefix is
# hundreds of megabytes). A copy links Wine's own files from the template and copies what Wine
# writes (the registry, the users' folders), so each test's prefix is its own and takes no time.
# Wine links a user's Desktop, Pictures and the like to the Unix home: in a copy they are folders of
# the prefix, so that nothing a test runs writes outside its temporary folder.
set -euo pipefail
if [ "${1:-}" = "--make" ]; then
  template="$2"
  [ -f "$template/system.reg" ] && exit 0
  rm -rf "$template.part"
  mkdir -p "$template.part.home"
  HOME="$template.part.home" WINEPREFIX="$template.part" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    "${FLAMECUBE_WINE:-wine}" wineboot --init >/dev/null 2>&1
  WINEPREFIX="$template.part" "${FLAMECUBE_WINESERVER:-wineserver}" --wait
  rm -rf "$template" "$template.part.home"
  mv "$template.part" "$template"
  exit 0
fi
template="$1"
dest="$2"
[ -f "$dest/system.reg" ] && exit 0
rm -rf "$dest"
cp -al "$template" "$dest"
cd "$dest"
for f in *.reg; do
  cp --remove-destination "$template/$f" "$f"
done
rm -rf drive_c/users
cp -a "$template/drive_c/users" drive_c/users
find drive_c/users -mindepth 2 -maxdepth 2 -type l | while read -r link; do
  rm "$link"
  mkdir "$link"
done
