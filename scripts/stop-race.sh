#!/usr/bin/env bash
# stop-race.sh: how long the player takes to end after a stop signal, at spread moments of its waits.
#
# Starts the player RUNS times (default 240) in each of its waits: a song FIFO nobody writes, an
# output FIFO nobody reads, a FIFO whose reader never reads (the writes stall), and a window run
# starting up (SDL's offscreen video, the dummy audio device), with every core kept busy by
# stress-ng. Each run gets SIGTERM, SIGINT or SIGHUP at a random moment 0 to 150 ms after its start.
# Every run must end with the signal's status (128 + N) and leave no file; prints the runs, the
# failures, and the median and longest time from the signal to the end.
# Usage: scripts/stop-race.sh [BUILD_DIR]   (RUNS=N for another count; LOAD=0 without stress-ng)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
runs="${RUNS:-240}"
player="$build/flamecube"
[ -x "$player" ] || {
  echo "stop-race: no $player (build first)" >&2
  exit 1
}
FLAMECUBE_ROOT="$root"
. "$root/scripts/setup.sh"
load="${LOAD:-1}"
if [ "$load" = 1 ]; then
  flamecube_install_packages measure || exit 1
fi
work="$(mktemp -d)"
stress=""
cleanup() {
  [ -n "$stress" ] && kill "$stress" 2>/dev/null && wait "$stress" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$load" = 1 ]; then
  stress-ng --cpu "$(nproc)" --timeout 3600 --quiet &
  stress=$!
fi
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config"

now_ns() { date +%s%N; }
# Whether process $1 still runs (an ended child stays a zombie until it is waited for).
running() {
  local state
  state="$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# One run in wait $1 (0 to 3) with signal $2 sent $3 ms after the start; prints the nanoseconds from
# the signal to the end, or "lost", "status N" or "left FILES".
one_run() {
  local wait="$1" sig="$2" delay_ms="$3" dir="$work/run" held="" pid status sent ended left
  rm -rf "$dir"
  mkdir -p "$dir"
  mkfifo "$dir/fifo"
  local args=()
  case "$wait" in
    0) args=(--headless --song fifo --wav run.wav --frame-log run.log) ;;
    1) args=(--headless --dro run.dro --opl-log fifo) ;;
    2)
      exec {held}<>"$dir/fifo" # a reader that never reads
      args=(--headless --wav fifo --frame-log run.log --vgm run.vgm)
      ;;
    3) args=(--scene object --scale 1 --no-config --wav run.wav --frame-log run.log) ;;
  esac
  (cd "$dir" && exec "$player" "${args[@]}" >/dev/null 2>"$work/err") &
  pid=$!
  # The fixed delay is the point: it spreads the signals over the run's first 150 ms.
  sleep "$(printf '0.%03d' "$delay_ms")"
  kill -s "$sig" "$pid" 2>/dev/null || true
  sent="$(now_ns)"
  local limit=$((sent + 30000000000))
  while running "$pid" && [ "$(now_ns)" -lt "$limit" ]; do
    # Polls the process's end, so the time is measured to within a millisecond or so.
    sleep 0.001
  done
  ended="$(now_ns)"
  if running "$pid"; then
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -n "$held" ] && exec {held}>&-
    echo lost
    return
  fi
  status=0
  wait "$pid" || status=$?
  [ -n "$held" ] && exec {held}>&-
  left="$(cd "$dir" && ls -A | grep -vx fifo || true)"
  local want
  want=$((128 + $(kill -l "$sig")))
  if [ "$status" -ne "$want" ]; then
    echo "status $status (want $want): $(head -c 300 "$work/err")"
  elif [ -n "$left" ]; then
    echo "left $left"
  else
    echo $((ended - sent))
  fi
}

signals=(TERM INT HUP)
times=()
failures=0
for ((i = 0; i < runs; i++)); do
  wait=$((i % 4))
  sig="${signals[$((i / 4 % 3))]}"
  delay=$((RANDOM % 151))
  result="$(one_run "$wait" "$sig" "$delay")"
  if [[ "$result" =~ ^[0-9]+$ ]]; then
    times+=("$result")
  else
    failures=$((failures + 1))
    echo "run $i (wait $wait, SIG$sig at $delay ms): $result" >&2
  fi
done
sorted="$(printf '%s\n' "${times[@]}" | sort -n)"
count="$(printf '%s\n' "$sorted" | grep -c .)"
median="$(printf '%s\n' "$sorted" | sed -n "$(((count + 1) / 2))p")"
longest="$(printf '%s\n' "$sorted" | tail -1)"
echo "stop-race: $runs runs ($([ "$load" = 1 ] && echo "every core busy" || echo "no added load")), $failures failed"
awk -v m="${median:-0}" -v l="${longest:-0}" \
  'BEGIN { printf "stop-race: from the signal to the end: median %.1f ms, longest %.1f ms\n", m / 1e6, l / 1e6 }'
[ "$failures" -eq 0 ]
