#!/usr/bin/env bash
# test.sh: the same set-up as run.sh, then the whole suite twice: as built (with the Windows program's
# tests under Wine), and under ASan + UBSan; then whole window runs under ThreadSanitizer, the fuzz
# targets for a bounded number of runs, and the web build's tests. Each step's time is printed after it.
set -euo pipefail
FLAMECUBE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$FLAMECUBE_ROOT/scripts/setup.sh"
flamecube_install_packages build devel test install web webtest xtest windows || exit 1
jobs="$(nproc)"
started="$SECONDS"
step_start="$SECONDS"
step_done() { echo "   ($1: $((SECONDS - step_start)) s)"; step_start="$SECONDS"; }

# The Windows program and its in-process suite (MinGW-w64; the libraries from the cache or built),
# tested under Wine by the Release suite (ctest label windows).
echo "== build (Windows)"
flamecube_build_windows
step_done "build (Windows)"
echo "== build (Release)"
flamecube_build build -DCMAKE_BUILD_TYPE=Release -DFLAMECUBE_TESTS=ON -DFLAMECUBE_BENCH=ON \
  -DFLAMECUBE_WINDOWS_BUILD="$FLAMECUBE_ROOT/build-windows"
step_done "build"
# The lint reads the sources while the suite runs: neither waits for the other.
lint_log="$(mktemp)"
trap 'rm -f "$lint_log"' EXIT
"$FLAMECUBE_ROOT/scripts/lint.sh" "$FLAMECUBE_ROOT/build" >"$lint_log" 2>&1 &
lint=$!
echo "== tests (Release)"
ctest --test-dir "$FLAMECUBE_ROOT/build" -j"$jobs" --output-on-failure -LE '^web$'
step_done "tests"
lint_status=0
wait "$lint" || lint_status=$?
cat "$lint_log"
[ "$lint_status" -eq 0 ] || exit "$lint_status"
step_done "lint, after the tests"

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
# The suite and what it runs; the tools and the installed files are the Release build's to check.
cmake -S "$FLAMECUBE_ROOT" -B "$FLAMECUBE_ROOT/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLAMECUBE_SANITIZE=ON \
  -DFLAMECUBE_BENCH=OFF >/dev/null
cmake --build "$FLAMECUBE_ROOT/build-asan" -j"$jobs" --target flamecube_tests
step_done "build"
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The layering tests only run the configure, which has no code of ours to sanitize: the Release
# suite runs them.
ctest --test-dir "$FLAMECUBE_ROOT/build-asan" -j"$jobs" --output-on-failure -E '^(Platform)?Layering'
unset ASAN_OPTIONS UBSAN_OPTIONS
step_done "tests"

# Whole window runs with the audio callback's thread under ThreadSanitizer.
"$FLAMECUBE_ROOT/scripts/tsan.sh"
step_done "ThreadSanitizer"
# The fuzz targets, each for a bounded number of runs from its seed corpus.
if [ -x "$FLAMECUBE_ROOT/fuzz/run.sh" ]; then
  "$FLAMECUBE_ROOT/fuzz/run.sh"
  step_done "fuzz"
fi
# The web build (ctest label web): the site built, then its tests one file at a time: the module's
# runs against the native player's under node, the page in chromium and firefox-esr.
echo "== tests (web)"
ctest --test-dir "$FLAMECUBE_ROOT/build" --output-on-failure -L '^web$'
step_done "web"
echo "== all tests passed ($((SECONDS - started)) s)"
