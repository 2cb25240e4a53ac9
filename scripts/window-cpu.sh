#!/usr/bin/env bash
# window-cpu.sh: what the window costs the processor under an X server without a GPU.
#
# Runs BM_WindowPacing (350 paced frames of the object scene at 35 fps, the music emulated in the
# audio callback) under Xvfb, where SDL's OpenGL renderer runs on Mesa's llvmpipe with its default
# threads: 320x240, 960x720 and the start size (1280x960) on a 1280x1024 screen, and fullscreen on a
# 1920x1440 one, each way of drawing the benchmark offers. Prints the medians of REPS runs (default 3)
# and the X server's own CPU over the same runs.
# Usage: scripts/window-cpu.sh [BUILD_DIR] [FILTER]   (a Release build with its benchmarks; FILTER
# narrows the benchmark names, e.g. 'renderer:1')
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
filter="${2:-}"
reps="${REPS:-3}"
bench="$build/bench/flamecube_bench"
[ -x "$bench" ] || {
  echo "window-cpu: no $bench (build with -DCMAKE_BUILD_TYPE=Release)" >&2
  exit 1
}
command -v Xvfb >/dev/null || {
  echo "window-cpu: Xvfb is not installed" >&2
  exit 1
}
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER LP_NUM_THREADS WAYLAND_DISPLAY
export SDL_AUDIODRIVER=dummy
tick="$(getconf CLK_TCK)"
xvfb=""
work="$(mktemp -d)"
stop_x() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  xvfb=""
}
trap 'stop_x; rm -rf "$work"' EXIT

# An X server of its own with one screen of $1 (WxH), on the first free display.
start_x() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || {
    echo "window-cpu: Xvfb did not start" >&2
    exit 1
  }
  export DISPLAY=":$(head -n 1 "$work/display")"
}

x_ticks() { awk '{ print $14 + $15 }' "/proc/$xvfb/stat"; }

# The benchmarks named by $2 (a regular expression) on a screen of $1.
measure() {
  local screen="$1" names="$2"
  start_x "$screen"
  local ticks0 start end
  ticks0="$(x_ticks)"
  start="$(date +%s.%N)"
  echo "screen $screen:"
  # The counters are the last columns, in the header's order; the times before them carry units.
  "$bench" --benchmark_filter="$names" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_counters_tabular=true 2>/dev/null | awk '
      /cpu_pct/ { for (i = 1; i <= NF; ++i) back[$i] = NF - i; next }
      $1 ~ /^BM_/ && $1 ~ /(_median|real_time)$/ {
        name = $1; sub(/^BM_WindowPacing\//, "", name); sub(/\/iterations.*/, "", name); if ($1 ~ /_median$/) name = name " (median)"
        printf "  %-40s CPU %6.2f %%  mean %.3f ms  jitter %.3f ms\n", name, $(NF - back["cpu_pct"]),
          $(NF - back["mean_ms"]), $(NF - back["jitter_ms"])
      }'
  end="$(date +%s.%N)"
  awk -v a="$ticks0" -v b="$(x_ticks)" -v t="$tick" -v s="$start" -v e="$end" \
    'BEGIN { printf "  X server: %.1f %% of a core over these runs\n", 100 * (b - a) / t / (e - s) }'
  stop_x
}

measure 1280x1024 "^BM_WindowPacing/scale:[013]/fullscreen:0${filter:+.*$filter}"
measure 1920x1440 "^BM_WindowPacing/scale:0/fullscreen:1${filter:+.*$filter}"
