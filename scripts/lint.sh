#!/usr/bin/env bash
# lint.sh: fails on C++ that the pinned clang-format would change or that clang-tidy finds fault with.
# Usage: scripts/lint.sh BUILD_DIR (a configured build with compile_commands.json).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: scripts/lint.sh BUILD_DIR}"
cd "$root"

echo "== format (clang-format-14)"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
report="$(clang-format-14 --dry-run --Werror "${files[@]}" 2>&1 || true)"
drift="$(printf '%s\n' "$report" | grep -E '^[^ ].*: (warning|error):' | cut -d: -f1 | sort -u || true)"
if [ -n "$drift" ]; then
  printf '  needs clang-format: %s\n' $drift
  echo "lint: run clang-format-14 -i on the files above" >&2
  exit 1
fi

echo "== clang-tidy (clang-tidy-14)"
out="$(run-clang-tidy-14 -p "$build" -quiet -j"$(nproc)" "$root/(src|tests|tools|bench)/" 2>&1 || true)"
findings="$(printf '%s\n' "$out" | sed 's/\x1b\[[0-9;]*m//g' | grep -E ': (warning|error):' | sort -u || true)"
if [ -n "$findings" ]; then
  printf '%s\n' "$findings"
  echo "lint: clang-tidy findings above" >&2
  exit 1
fi
