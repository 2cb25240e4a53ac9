#!/usr/bin/env bash
# run.sh: installs what the player needs, builds it in Release (the player alone) and plays the demo with the given options.
# run.sh --web [PORT]: builds the web page instead (the site, and the page as one file to send) and
# serves the site on 127.0.0.1.
# run.sh --windows: builds the Windows program's zip, build-windows/flamecube-VERSION-win64.zip.
set -euo pipefail
FLAMECUBE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$FLAMECUBE_ROOT/scripts/setup.sh"
if [ "${1:-}" = "--web" ]; then
  flamecube_install_packages build web || exit 1
  flamecube_build_web >&2 || exit 1
  echo "flamecube: the page as one file to send (plays from file:// too): $FLAMECUBE_ROOT/build-web/flamecube.html"
  exec node "$FLAMECUBE_ROOT/scripts/serve.mjs" "$FLAMECUBE_ROOT/build-web/site" ${2:+"$2"}
fi
if [ "${1:-}" = "--windows" ]; then
  flamecube_install_packages build windows || exit 1
  flamecube_build_windows >&2 || exit 1
  ls "$FLAMECUBE_ROOT"/build-windows/flamecube-*-win64.zip "$FLAMECUBE_ROOT"/build-windows/flamecube-*-win64-sources.tar
  exit 0
fi
flamecube_install_packages build || exit 1
flamecube_build_player build || exit 1
exec "$FLAMECUBE_ROOT/build/flamecube" "$@"
