#!/usr/bin/env bash
# crt-pictures.sh: makes the CRT look's pictures in docs/ from the program's own outputs.
#
# The object scene's frame 1000 and the picture scene's frame 100 of the seeded run, flat (the exact
# PNG frame, each pixel repeated 5 across and 6 down) and with the look (--png-dir --crt on), side
# by side; close-ups of the fire and of the credits (F12 in a window under Xvfb with --crt on).
# Needs a built player, Xvfb, xdotool and ffmpeg.
# Usage: scripts/crt-pictures.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
program="$build/flamecube"
docs="$root/docs"
work="$(mktemp -d)"
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
for tool in Xvfb xdotool ffmpeg; do
  command -v "$tool" >/dev/null || {
    echo "crt-pictures: $tool is not installed" >&2
    exit 1
  }
done
ff() { ffmpeg -loglevel error -y "$@"; }

# One frame of a scene, flat and with the look: $1 scene, $2 frame; into $work/$1-{flat,crt}.png.
frame() {
  local scene="$1" n="$2" name
  name="$(printf '%s-%04d.png' "$scene" "$n")"
  for look in flat crt; do
    mkdir -p "$work/$look"
    local crt=()
    [ "$look" = crt ] && crt=(--crt on)
    # Escape from the frame after it on ends the scene there; the credits' wait then ends at once.
    "$program" --headless --no-config --seed 1 --scene "$scene" --scancode "$scene:$((n + 1)):1" \
      --scancode wait:1:1 --png-dir "$work/$look" "${crt[@]}" >/dev/null
  done
  ff -i "$work/flat/$name" -vf scale=1600:1200:flags=neighbor "$work/$scene-flat.png"
  cp "$work/crt/$name" "$work/$scene-crt.png"
}

# $1 and $2 cropped to the same $3 (w:h:x:y) and put side by side into $4.
side_by_side() {
  ff -i "$1" -i "$2" -filter_complex "[0]crop=$3[a];[1]crop=$3[b];[a][b]hstack" "$4"
}

# $1 cropped to $2 (w:h:x:y) and enlarged $3 times with its pixels kept, into $4.
close_up() {
  ff -i "$1" -vf "crop=$2,scale=iw*$3:ih*$3:flags=neighbor" "$4"
}

frame object 1000
frame picture 100
side_by_side "$work/object-flat.png" "$work/object-crt.png" 720:540:440:330 "$docs/crt-object.png"
side_by_side "$work/picture-flat.png" "$work/picture-crt.png" 720:540:440:200 "$docs/crt-picture.png"
close_up "$work/object-crt.png" 240:180:960:420 3 "$docs/crt-fire.png"

# The credits: F12 in a 1600 by 1200 window with the look, once the text screen is shown.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$work/display")"
mkdir -p "$work/shots" "$work/home"
# The object scene cut short at 200 frames a second reaches the credits in a second; its frame log
# says when it has.
SDL_AUDIODRIVER=dummy HOME="$work/home" XDG_PICTURES_DIR="$work/shots" \
  "$program" --no-config --seed 1 --scene object --fps 200 --scancode object:0:1 --scancode object:1:129 \
  --scale 5 --crt on --no-hints --frame-log "$work/frames" 2>"$work/stderr" &
player=$!
for _ in $(seq 200); do
  [ "$(wc -l <"$work/frames" 2>/dev/null || echo 0)" -ge 180 ] && break
  sleep 0.05
done
sleep 1  # the credits written and drawn
window="$(xdotool search --sync --name '^flamecube$' | head -n 1)"
xdotool windowfocus --sync "$window" key F12
for _ in $(seq 200); do
  grep -q "screenshot saved" "$work/stderr" && break
  sleep 0.05
done
xdotool key --window "$window" q
wait "$player" || true
shot="$(ls "$work"/shots/flamecube-*.png | head -n 1)"
close_up "$shot" 300:110:0:0 3 "$docs/crt-credits.png"
# The README's close-up: the fire and the credits side by side, at twice their size.
ff -i "$work/object-crt.png" -i "$shot" -filter_complex \
  "[0]crop=300:200:930:410,scale=600:400:flags=neighbor[a];[1]crop=300:200:0:0,scale=600:400:flags=neighbor[b];[a][b]hstack" \
  "$docs/crt-closeup.png"
echo "crt-pictures: docs/crt-object.png crt-picture.png crt-fire.png crt-credits.png crt-closeup.png"
