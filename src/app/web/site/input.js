// input: the keyboard and the touch screen. The module tells the player's keys (by the layout's
// symbol, KeyboardEvent.key) from the demo's (by position, KeyboardEvent.code), as the window does.
// The page's own controls (its buttons and links) keep what is done to them: a tap on one is no
// Escape, and Enter on a focused one activates it.
import { callNow } from './module.js';

const ESCAPE = 'Escape';
const TAP_HOLD_MS = 60;
// Keys whose browser meaning (scrolling, moving the focus) the page keeps from happening while it plays.
const KEPT = new Set(['Tab', 'F1', 'F11', 'Space', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp',
  'PageDown', 'Home', 'End', 'Backspace']);
// The keys that activate a focused button or link.
const ACTIVATION = new Set(['Enter', 'NumpadEnter', 'Space']);
const PORT = 0;
const FULLSCREEN = 2;
const RESTART = 3;

// In fullscreen without the keyboard lock, where Escape leaves fullscreen before the page sees it,
// this key stands for Escape.
export const ESCAPE_STAND_IN = 'Backspace';

// Whether `target` is one of the page's controls, or inside one.
export const onControl = (target) => Boolean(target?.closest?.('button, a, input, select, textarea'));

function modifiers(event) {
  return (event.altKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.metaKey ? 4 : 0);
}

// page: { module(), playing(), running(), start(), restart(), toggleFullscreen(), escapeLeaves() }
// playing: from the start to the end of the music; running: while the demo itself runs.
export function listenKeys(page) {
  const standingIn = new Set(); // keys whose press went to the port as Escape
  const key = (event, down) => {
    const module = page.module();
    if (!module) return;
    const playing = page.playing();
    // Enter on a focused control is that control's; so is Space, but while the demo plays Space
    // is a key of the demo's keyboard.
    if (ACTIVATION.has(event.code) && onControl(event.target) && !(playing && event.code === 'Space')) return;
    if (!playing) {
      if (down && callNow(module, 'fc_fullscreen_key', event.key, modifiers(event)) === FULLSCREEN) {
        event.preventDefault();
        if (!event.repeat) page.toggleFullscreen();
      } else if (down && ACTIVATION.has(event.code)) {
        event.preventDefault();
        if (!event.repeat) page.start();
      }
      return;
    }
    if (KEPT.has(event.code)) event.preventDefault();
    if (!page.running()) return;
    let { key: symbol, code } = event;
    if (code === ESCAPE_STAND_IN && (down ? page.escapeLeaves() : standingIn.has(code))) {
      if (down) standingIn.add(code);
      else standingIn.delete(code);
      symbol = ESCAPE;
      code = ESCAPE;
    }
    const answer = callNow(module, 'fc_key', symbol, code, down ? 1 : 0, event.repeat ? 1 : 0, modifiers(event));
    if (answer === PORT) return;
    event.preventDefault();
    if (answer === FULLSCREEN) page.toggleFullscreen();
    if (answer === RESTART) page.restart();
  };
  window.addEventListener('keydown', (event) => key(event, true));
  window.addEventListener('keyup', (event) => key(event, false));
}

// A tap on the picture is Escape: down when the finger lands, up when it lifts, but held for two
// frames at least, so that even the quickest tap is seen by a scene that polls once a frame.
// `pointer` is told the kind of each pointer that comes down (a double-click is the mouse's).
export function listenTaps(stage, page, pointer) {
  const touches = new Map(); // pointer id: when the finger landed
  const escape = (down) => callNow(page.module(), 'fc_key', ESCAPE, ESCAPE, down ? 1 : 0, 0, 0);
  stage.addEventListener('pointerdown', (event) => {
    pointer(event.pointerType);
    if (event.pointerType !== 'touch' || !page.running() || onControl(event.target)) return;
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
