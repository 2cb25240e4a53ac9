#!/usr/bin/env bash
# test.sh: the same set-up as run.sh, then the whole suite twice: as built, and under ASan + UBSan.
set -euo pipefail
FLAMECUBE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$FLAMECUBE_ROOT/scripts/setup.sh"
flamecube_install_packages || exit 1
jobs="$(nproc)"

echo "== build (Release)"
flamecube_build build -DCMAKE_BUILD_TYPE=Release
echo "== tests (Release)"
ctest --test-dir "$FLAMECUBE_ROOT/build" -j"$jobs" --output-on-failure

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
flamecube_build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLAMECUBE_SANITIZE=ON -DFLAMECUBE_BENCH=OFF
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$FLAMECUBE_ROOT/build-asan" -j"$jobs" --output-on-failure
echo "== all tests passed"
