#!/usr/bin/env bash
# process-cpu.sh: what the whole window process costs the processor, as people run it.
#
# Starts the program itself (the object scene with its music, SDL's dummy audio device so that the
# chip is emulated in the device's callback) in a window at its default size under an X server of
# its own without a GPU (Xvfb; a 1280x1024 screen, so the window starts at 1280x960), lets it settle,
# then reads the process's CPU time from /proc over a stretch of its frames, thread by thread.
# Each case is run REPS times (default 5); the medians are printed, with the X server's own CPU.
# Usage: scripts/process-cpu.sh [BUILD_DIR] [CASE...]   (a case is the options it adds, quoted:
#        default '--crt off' and '--crt on')
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
[ $# -gt 0 ] || set -- "--crt off" "--crt on"
reps="${REPS:-5}"
settle="${SETTLE:-3}"    # seconds before the measurement starts (the window is open, frames flow)
span="${SPAN:-10}"       # seconds measured
screen="${SCREEN:-1280x1024}"
program="${PROGRAM:-$build/flamecube}"
[ -x "$program" ] || {
  echo "process-cpu: no $program" >&2
  exit 1
}
command -v Xvfb >/dev/null || {
  echo "process-cpu: Xvfb is not installed" >&2
  exit 1
}
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER WAYLAND_DISPLAY
export SDL_AUDIODRIVER=dummy
tick="$(getconf CLK_TCK)"
work="$(mktemp -d)"
xvfb=""
player=""
stop() {
  [ -z "$player" ] || kill "$player" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  player=""
  xvfb=""
}
trap 'stop; rm -rf "$work"' EXIT

: >"$work/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || {
  echo "process-cpu: Xvfb did not start" >&2
  exit 1
}
export DISPLAY=":$(head -n 1 "$work/display")"

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for case in "$@"; do
  : >"$work/process"
  : >"$work/main"
  : >"$work/audio"
  : >"$work/x"
  for _ in $(seq "$reps"); do
    # shellcheck disable=SC2086 # a case is a list of options
    HOME="$work" "$program" --no-config --scene object --seed 1 $case >/dev/null 2>"$work/stderr" &
    player=$!
    # The window is up once the process has a thread for the audio device's callback.
    for _ in $(seq 200); do
      grep -qs '^SDLAudio' /proc/"$player"/task/*/comm && break
      sleep 0.05
    done
    sleep "$settle"
    audio="$(grep -ls '^SDLAudio' /proc/"$player"/task/*/comm | head -n 1 | xargs -r dirname | xargs -r basename)"
    p0="$(ticks "$player")"
    m0="$(ticks "$player/task/$player")"
    a0="$( [ -n "$audio" ] && ticks "$player/task/$audio" || echo 0)"
    x0="$(ticks "$xvfb")"
    t0="$(now)"
    sleep "$span"
    p1="$(ticks "$player")"
    m1="$(ticks "$player/task/$player")"
    a1="$( [ -n "$audio" ] && ticks "$player/task/$audio" || echo 0)"
    x1="$(ticks "$xvfb")"
    t1="$(now)"
    kill "$player"
    wait "$player" 2>/dev/null || true
    player=""
    pct() { awk -v a="$1" -v b="$2" -v s="$t0" -v e="$t1" -v t="$tick" 'BEGIN { printf "%.2f\n", 100 * (b - a) / t / (e - s) }'; }
    pct "$p0" "$p1" >>"$work/process"
    pct "$m0" "$m1" >>"$work/main"
    pct "$a0" "$a1" >>"$work/audio"
    pct "$x0" "$x1" >>"$work/x"
  done
  printf '%-16s process %5.2f %% (main thread %.2f %%, audio %.2f %%), X server %.2f %%, medians of %s\n' "$case" \
    "$(median <"$work/process")" "$(median <"$work/main")" "$(median <"$work/audio")" "$(median <"$work/x")" "$reps"
done
