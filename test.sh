#!/usr/bin/env bash
# test.sh: the same set-up as run.sh, then the whole suite twice: as built (with the Windows program's
# tests under Wine), and under ASan + UBSan; then whole window runs under ThreadSanitizer, the fuzz
# targets for a bounded number of runs, and the web build's tests.
set -euo pipefail
FLAMECUBE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$FLAMECUBE_ROOT/scripts/setup.sh"
flamecube_install_packages build test install web xtest windows || exit 1
jobs="$(nproc)"

# The Windows program and its in-process suite (MinGW-w64; the libraries from the cache or built),
# tested under Wine by the Release suite (ctest label windows).
echo "== build (Windows)"
windows_started=$SECONDS
flamecube_build_windows
echo "== build (Windows): $((SECONDS - windows_started)) s"
echo "== build (Release)"
flamecube_build build -DCMAKE_BUILD_TYPE=Release -DFLAMECUBE_WINDOWS_BUILD="$FLAMECUBE_ROOT/build-windows"
"$FLAMECUBE_ROOT/scripts/lint.sh" "$FLAMECUBE_ROOT/build"
echo "== tests (Release)"
ctest --test-dir "$FLAMECUBE_ROOT/build" -j"$jobs" --output-on-failure

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
flamecube_build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLAMECUBE_SANITIZE=ON -DFLAMECUBE_BENCH=OFF
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$FLAMECUBE_ROOT/build-asan" -j"$jobs" --output-on-failure
unset ASAN_OPTIONS UBSAN_OPTIONS

# Whole window runs with the audio callback's thread under ThreadSanitizer.
"$FLAMECUBE_ROOT/scripts/tsan.sh"
# The fuzz targets, each for a bounded number of runs from its seed corpus.
if [ -x "$FLAMECUBE_ROOT/fuzz/run.sh" ]; then
  "$FLAMECUBE_ROOT/fuzz/run.sh"
fi
# The web build: the module's runs against the native player's, under node and in chromium.
"$FLAMECUBE_ROOT/tests/web/run.sh"
echo "== all tests passed"
