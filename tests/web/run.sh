#!/usr/bin/env bash
# run.sh: tests the site's server, builds the site and runs the web tests: the module under node, then
# the page in headless chromium and firefox-esr (against the native player of the same tree,
# build/flamecube, built here if needed), on emulated phones, and in both browsers' windows under an
# X server of its own with a sound server to hear them and real key presses.
#   tests/web/run.sh --paced: builds the site and plays 32 s of the object scene in chromium instead.
#   tests/web/run.sh --prepare: the tests' packages, the site and the native player only (the
#                               suite's ctest label web runs each test file after it).
set -euo pipefail
FLAMECUBE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$FLAMECUBE_ROOT/scripts/setup.sh"
here="$FLAMECUBE_ROOT/tests/web"

# The tests' own packages first: every test file loads the shared harness.
if [ ! -d "$here/node_modules/puppeteer-core" ] || [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --silent)
fi
if [ "${1:-}" != "--prepare" ]; then
  echo "== tests (web: the site's server)"
  node "$here/server.mjs"
fi
echo "== build (web)"
flamecube_build_web
# The native player the tests compare with (FLAMECUBE_NATIVE names one already built).
if [ -z "${FLAMECUBE_NATIVE:-}" ]; then
  if [ ! -x "$FLAMECUBE_ROOT/build/flamecube" ]; then
    cmake -S "$FLAMECUBE_ROOT" -B "$FLAMECUBE_ROOT/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$FLAMECUBE_ROOT/build" -j"$(nproc)" --target flamecube >/dev/null
fi
[ "${1:-}" = "--prepare" ] && exit 0
if [ "${1:-}" = "--paced" ]; then
  echo "== paced run (web: the object scene in chromium)"
  exec node "$here/paced.mjs"
fi
echo "== tests (web: the module under node)"
node "$here/exactness.mjs"
echo "== tests (web: the look's row kernels under node)"
node "$here/crt_kernels.mjs"
echo "== tests (web: the fire pass's variants under node)"
node "$here/fire.mjs"
echo "== tests (web: the page in chromium and firefox)"
node "$here/browser.mjs"
echo "== tests (web: the page on phones)"
node "$here/phone.mjs"
echo "== tests (web: the page in browser windows, with sound and real keys)"
node "$here/desktop.mjs"
