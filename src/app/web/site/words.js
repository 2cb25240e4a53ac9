// words: what the page says, in the words that fit the device: a tap on a touch screen, a click
// and keys elsewhere.

// Whether the device's main pointer is a finger (a phone, a tablet).
export function touchFirst() {
  return Boolean(window.matchMedia?.('(pointer: coarse)').matches);
}

// The start control's name before a run and after one.
export function startWords(again) {
  const verb = touchFirst() ? 'Tap' : 'Click';
  return again ? `${verb} to play again` : `${verb} to start`;
}

// The start screen's hint about the keys.
export function keysHint() {
  if (touchFirst()) return 'A realtime demo with FM music. A tap on the picture shortens each part.';
  return 'A realtime demo with FM music. Escape shortens each part; F1 lists the keys, Tab shows the info ' +
    'panel, P pauses, M mutes, R starts again, C changes the CRT look, F11 or a double-click goes fullscreen.';
}

// How the credits' wait is ended; `escapeKey` names the key that stands for Escape now.
export function creditsHint(escapeKey) {
  return touchFirst() ? `A tap or ${escapeKey} ends the credits` : `${escapeKey} ends the credits`;
}

// What fullscreen does to the keys: with the keyboard lock Escape still reaches the demo (held, it
// leaves fullscreen, the browser's own rule); without it Escape leaves and `alternative` shortens.
export function fullscreenHint(locked, alternative) {
  if (locked) return 'Fullscreen: Escape shortens the demo; hold Escape to leave fullscreen';
  return `Fullscreen: Escape leaves fullscreen; ${alternative} shortens the demo`;
}

export const NO_SOUND = 'no sound device: playing without sound';
export const LATE_SOUND = 'the sound device answered: the music plays';
export const MOTION = 'This demo shows fast movement and flickering light.';
