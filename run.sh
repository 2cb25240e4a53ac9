#!/usr/bin/env bash
# run.sh: installs what is missing, builds in Release and plays the demo with the given options.
set -euo pipefail
FLAMECUBE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$FLAMECUBE_ROOT/scripts/setup.sh"
flamecube_install_packages || exit 1
flamecube_build build -DCMAKE_BUILD_TYPE=Release >&2 || exit 1
exec "$FLAMECUBE_ROOT/build/flamecube" "$@"
