// input: the keyboard and the touch screen. The module tells the player's keys (by the layout's
// symbol, KeyboardEvent.key) from the demo's (by position, KeyboardEvent.code), as the window does.
import { callNow } from './module.js';

const ESCAPE = 'Escape';
const TAP_HOLD_MS = 60;
// Keys whose browser meaning (scrolling, focus) the page keeps from happening while it runs.
const KEPT = new Set(['Tab', 'F11', 'Space', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown',
  'Home', 'End', 'Backspace']);
const PORT = 0;
const FULLSCREEN = 2;

function modifiers(event) {
  return (event.altKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.metaKey ? 4 : 0);
}

// page: { module(), running(), start(), toggleFullscreen() }
export function listenKeys(page) {
  const key = (event, down) => {
    const module = page.module();
    if (!module) return;
    const running = page.running();
    if (running && KEPT.has(event.code)) event.preventDefault();
    if (!running) {
      if (down && callNow(module, 'fc_fullscreen_key', event.key, modifiers(event)) === FULLSCREEN) {
        event.preventDefault();
        if (!event.repeat) page.toggleFullscreen();
      } else if (down && (event.code === 'Enter' || event.code === 'Space')) {
        event.preventDefault();
        page.start();
      }
      return;
    }
    const answer = callNow(module, 'fc_key', event.key, event.code, down ? 1 : 0, event.repeat ? 1 : 0,
      modifiers(event));
    if (answer === PORT) return;
    event.preventDefault();
    if (answer === FULLSCREEN) page.toggleFullscreen();
  };
  window.addEventListener('keydown', (event) => key(event, true));
  window.addEventListener('keyup', (event) => key(event, false));
}

// A tap is Escape: down when the finger lands, up when it lifts, but held for two frames at
// least, so that even the quickest tap is seen by a scene that polls once a frame.
export function listenTaps(stage, page) {
  const touches = new Map(); // pointer id: when the finger landed
  const escape = (down) => callNow(page.module(), 'fc_key', ESCAPE, ESCAPE, down ? 1 : 0, 0, 0);
  stage.addEventListener('pointerdown', (event) => {
    if (event.pointerType !== 'touch' || !page.running()) return;
    touches.set(event.pointerId, performance.now());
    escape(true);
  });
  const lift = (event) => {
    const down = touches.get(event.pointerId);
    if (down === undefined || !touches.delete(event.pointerId) || !page.running()) return;
    const release = () => {
      if (page.running()) escape(false);
    };
    setTimeout(release, Math.max(0, down + TAP_HOLD_MS - performance.now()));
  };
  stage.addEventListener('pointerup', lift);
  stage.addEventListener('pointercancel', lift);
}
