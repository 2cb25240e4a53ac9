#!/usr/bin/env bash
# in_process_suite.sh WINE TEMPLATE TESTS_EXE TMPDIR: the in-process suite built for Windows, run under Wine
# in a prefix of its own. The three tests that start the Linux player through a shell are the Linux
# suite's; the Windows program's whole runs are checked by the Linux suite's Windows cases.
set -euo pipefail
wine="$1"
template="$2"
tests="$3"
work="$(mktemp -d "$4/windows-suite.XXXXXX")"
trap 'WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$(dirname "$0")/wine_prefix.sh" "$template" "$work/prefix"
cd "$(dirname "$tests")"
WINEPREFIX="$work/prefix" WINEDEBUG=-all TEST_TMPDIR="$work/tmp/" \
  "$wine" "$tests" --gtest_brief=1 \
  --gtest_filter=-HeadlessMusic.OplLogIsTheSameOnEveryRun:ObjectSceneRun.RepeatsTheRecordedFrameLog:WholeRun.SeededRunRepeatsTheRecordedFrameLog
