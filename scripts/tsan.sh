#!/usr/bin/env bash
# tsan.sh: builds the player with ThreadSanitizer (build-tsan) and plays whole runs in an offscreen
# window, so the audio callback, the timer thread, the tick logic and the main flow run together.
# Fails on any race report. Usage: scripts/tsan.sh (after scripts/setup.sh's packages are in place).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tsan"
jobs="$(nproc)"

echo "== build (ThreadSanitizer)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLAMECUBE_TSAN=ON -DFLAMECUBE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target flamecube

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# halt_on_error: the first report ends the run with TSan's exit code; second_deadlock_stack for
# lock-order reports. SDL's dummy audio driver runs the device callback on its own thread in real
# time, as a sound card would; offscreen video needs no display. SDL's software renderer on a
# plain-memory window surface keeps Mesa's GL worker threads, whose own locking TSan cannot see,
# out of the process.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0

# One run of the window backend; its name, then the audio driver, then the player's options.
play() {
  local name="$1" driver="$2"
  shift 2
  echo "== run under ThreadSanitizer: $name"
  local status=0 start="$SECONDS"
  SDL_AUDIODRIVER="$driver" "$build/flamecube" --fps 0 --scale 1 --seed 1234 --no-config "$@" \
    >"$out/$name.out" 2>"$out/$name.err" || status=$?
  if [ "$status" -ne 0 ] || grep -q "ThreadSanitizer" "$out/$name.err"; then
    cat "$out/$name.err" >&2
    echo "tsan: $name failed (status $status)" >&2
    return 1
  fi
  sed 's/^/   /' "$out/$name.err"
  echo "   ($((SECONDS - start)) s)"
}

# Unpaced frames against the real-time music: the object scene, the credits and some 2 s of the
# final wait (Escape on its 40th tick) with the device's callback ticking the timer, every chip
# output listening on that thread and the video recording the window's run.
play "audio-device" dummy --scancode wait:40:1 \
  --wav "$out/run.wav" --dro "$out/run.dro" --vgm "$out/run.vgm" --opl-log "$out/run.opl" \
  --frame-log "$out/run.log" --video "$out/run.mp4" --video-size 160x120
# No audio device: the timer thread ticks instead, and the WAV is rendered from it.
play "timer-thread" nonexistent --scancode wait:40:1 --wav "$out/silent.wav" --frame-log "$out/silent.log"
# The window's frames are the recorded headless run's, with or without the device.
for log in run silent; do
  cmp "$out/$log.log" "$root/tests/data/run_seed1234.framelog" || { echo "tsan: $log: frames differ" >&2; exit 1; }
done
echo "== ThreadSanitizer: no race reported"
