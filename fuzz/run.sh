#!/usr/bin/env bash
# run.sh: builds the fuzz targets with clang into build-fuzz and runs each from a copy of its seed corpus.
#   fuzz/run.sh                  each target for 2000 runs, one after the other (what ./test.sh does)
#   fuzz/run.sh --runs N         each target for N runs
#   fuzz/run.sh --time SECONDS   each target for SECONDS, all at once in parallel
# Any crash, sanitizer report, failed check or timeout fails the script; the reproducer is kept
# under build-fuzz/artifacts/ and the target's log under build-fuzz/logs/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
targets=(fuzz_loadsong fuzz_loaders fuzz_textpoly fuzz_options)

limit="-runs=2000"
parallel=0
case "${1:-}" in
  --runs) limit="-runs=${2:?--runs needs a count}" ;;
  --time) limit="-max_total_time=${2:?--time needs seconds}"; parallel=1 ;;
  "") ;;
  *) echo "usage: fuzz/run.sh [--runs N | --time SECONDS]" >&2; exit 2 ;;
esac

# The largest input worth trying: a picture and a little more, a song and a little more,
# eight triangles, a long command line.
max_len() {
  case "$1" in
    fuzz_loaders) echo 64100 ;;
    fuzz_loadsong) echo 4096 ;;
    fuzz_textpoly) echo 240 ;;
    fuzz_options) echo 512 ;;
  esac
}

echo "== build (clang, libFuzzer + AddressSanitizer + UndefinedBehaviorSanitizer)"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLAMECUBE_FUZZ=ON \
  -DFLAMECUBE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

work="$(mktemp -d "${TMPDIR:-/tmp}/flamecube-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts" "$build/logs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

# Runs one target from a scratch copy of its corpus, so the committed seeds stay as they are.
# The code's own stderr lines (a short song file is reported, every time) are dropped; libFuzzer,
# the sanitizers and the targets' checks report on a channel of their own.
run_one() {
  local t="$1" corpus="$work/$1" log="$build/logs/$1.log"
  cp -r "$root/fuzz/corpus/$t" "$corpus"
  if "$build/fuzz/$t" "$limit" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=2 \
      -artifact_prefix="$build/artifacts/$t-" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    echo "$t: ok, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs," \
      "$(ls "$corpus" | wc -l) inputs in the corpus"
  else
    echo "$t: FAILED (log $log)"
    tail -n 40 "$log"
    return 1
  fi
}

status=0
echo "== fuzz ($limit)"
if [ "$parallel" -eq 1 ]; then
  pids=()
  for t in "${targets[@]}"; do
    run_one "$t" &
    pids+=("$!")
  done
  for p in "${pids[@]}"; do wait "$p" || status=1; done
else
  for t in "${targets[@]}"; do run_one "$t" || status=1; done
fi
exit "$status"
