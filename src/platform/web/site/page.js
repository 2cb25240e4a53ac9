// page: the flamecube page: options from the address, the start screen, the canvas, the keys, pause,
// the info panel, and the run with its music played by an audio worklet.
'use strict';

(() => {
  const GRAPHICS_FPS = 35;
  const QUEUE_SECONDS = 0.1; // music rendered ahead of what the worklet has played
  const BLOCK_FRAMES = 2048; // the largest block handed to the worklet at once
  const IDLE_MS = 8; // between two polls of the final wait
  const LATE_FRAMES = 3; // a frame this far behind its schedule starts a new one
  const ESCAPE = 0x01;
  const RELEASE = 0x80;
  const TAP_HOLD_MS = 60;

  // Set-1 make codes of the keys by their position (KeyboardEvent.code); extended keys by their
  // code after the E0 prefix. Keys without one read 0x00 and 0x80.
  const SET1 = {
    Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06, Digit6: 0x07,
    Digit7: 0x08, Digit8: 0x09, Digit9: 0x0a, Digit0: 0x0b, Minus: 0x0c, Equal: 0x0d, Backspace: 0x0e,
    Tab: 0x0f, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13, KeyT: 0x14, KeyY: 0x15, KeyU: 0x16,
    KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1a, BracketRight: 0x1b, Enter: 0x1c,
    ControlLeft: 0x1d, KeyA: 0x1e, KeyS: 0x1f, KeyD: 0x20, KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24,
    KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2a,
    Backslash: 0x2b, KeyZ: 0x2c, KeyX: 0x2d, KeyC: 0x2e, KeyV: 0x2f, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32,
    Comma: 0x33, Period: 0x34, Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37, AltLeft: 0x38,
    Space: 0x39, CapsLock: 0x3a, F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41,
    F8: 0x42, F9: 0x43, F10: 0x44, NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47, Numpad8: 0x48,
    Numpad9: 0x49, NumpadSubtract: 0x4a, Numpad4: 0x4b, Numpad5: 0x4c, Numpad6: 0x4d, NumpadAdd: 0x4e,
    Numpad1: 0x4f, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52, NumpadDecimal: 0x53, IntlBackslash: 0x56,
    F11: 0x57, F12: 0x58,
    NumpadEnter: 0x1c, ControlRight: 0x1d, NumpadDivide: 0x35, AltRight: 0x38, Home: 0x47, ArrowUp: 0x48,
    PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d, End: 0x4f, ArrowDown: 0x50, PageDown: 0x51,
    Insert: 0x52, Delete: 0x53,
  };
  // The page's own keys; they never reach the data port.
  const PLAYER_KEYS = { F11: 'fullscreen', Tab: 'overlay', KeyP: 'pause' };
  // Keys whose browser meaning (scrolling, focus) the page keeps from happening while it runs.
  const KEPT = new Set(['Tab', 'F11', 'Space', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown',
    'Home', 'End', 'Backspace']);

  // ---- options from the address: seed, scene, fps, core, mute
  const ADDRESS_KEYS = ['seed', 'scene', 'fps', 'core', 'mute'];
  const SHOWN_CHARS = 60; // of a value the error line echoes
  const SHOWN_ERRORS = 4; // the rest are counted
  // Characters that would reorder or hide what follows them on the error line: controls and bidi marks.
  const UNSHOWN = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

  // A value from the address as the error line echoes it: quoted, without those, and cut short.
  function shown(value) {
    const chars = Array.from(String(value).replace(UNSHOWN, ''));
    return `"${chars.slice(0, SHOWN_CHARS).join('')}${chars.length > SHOWN_CHARS ? '…' : ''}"`;
  }

  // The address's problems as one line: the first few, then how many more.
  function errorLine(errors) {
    const more = errors.length - SHOWN_ERRORS;
    return errors.slice(0, SHOWN_ERRORS).join('; ') + (more > 0 ? `; and ${more} more` : '');
  }

  function readOptions(search) {
    const q = new URLSearchParams(search);
    const o = { seed: -1, scene: 'all', fps: GRAPHICS_FPS, core: 'nuked', mute: false, errors: [] };
    const keys = [...new Set(q.keys())];
    for (const key of keys) {
      if (!ADDRESS_KEYS.includes(key)) {
        o.errors.push(`unknown address key ${shown(key)} (known: ${ADDRESS_KEYS.join(', ')})`);
      } else if (q.getAll(key).length > 1) {
        o.errors.push(`${key} is given more than once`);
      }
    }
    const number = (name, lo, hi) => {
      const v = q.get(name);
      if (/^\d{1,6}$/.test(v) && Number(v) >= lo && Number(v) <= hi) return Number(v);
      o.errors.push(`${name} must be a whole number from ${lo} to ${hi}, not ${shown(v)}`);
      return null;
    };
    const oneOf = (name, values) => {
      const v = q.get(name);
      if (values.includes(v)) return v;
      o.errors.push(`${name} must be ${values.join(', ')}, not ${shown(v)}`);
      return null;
    };
    if (q.has('seed')) o.seed = number('seed', 0, 65535) ?? o.seed;
    if (q.has('fps')) o.fps = number('fps', 0, 1000) ?? o.fps;
    if (q.has('scene')) o.scene = oneOf('scene', ['all', 'picture', 'object', 'none']) ?? o.scene;
    if (q.has('core')) o.core = oneOf('core', ['nuked', 'woody', 'mame', 'ken']) ?? o.core;
    if (q.has('mute')) {
      const v = q.get('mute');
      if (['', '1', 'true', 'on', 'yes'].includes(v)) o.mute = true;
      else if (!['0', 'false', 'off', 'no'].includes(v)) o.errors.push(`mute must be on or off, not ${shown(v)}`);
    }
    return o;
  }

  // ---- frame deadlines: frame n after the anchor is due at anchor + n / fps
  class Pacer {
    constructor(fps) {
      this.fps = fps;
      this.anchored = false;
      this.anchor = 0;
      this.n = 0;
    }
    due(n) {
      return this.anchor + (n * 1000) / this.fps;
    }
    // The deadline of the next frame, given the time now; the first is due at once.
    next(now) {
      if (this.fps === 0) return now;
      if (this.anchored) {
        this.n += 1;
        if (now <= this.due(this.n + LATE_FRAMES)) return this.due(this.n);
      }
      this.anchored = true;
      this.anchor = now;
      this.n = 0;
      return now;
    }
    reanchor() {
      this.anchored = false;
    }
  }

  // ---- the canvas: the largest 4:3 box in its container, drawn at a whole multiple of the
  // picture's size with sharp pixels; the browser's smooth scaling covers what is left.
  class Display {
    constructor(canvas) {
      this.canvas = canvas;
      this.context = canvas.getContext('2d', { alpha: false });
      this.source = document.createElement('canvas');
      this.sourceContext = this.source.getContext('2d', { alpha: false });
      this.image = null;
      this.dirty = false;
      this.layoutKey = '';
    }
    set(rgba, width, height) {
      if (!this.image || this.image.width !== width || this.image.height !== height) {
        this.image = new ImageData(width, height);
        this.source.width = width;
        this.source.height = height;
      }
      this.image.data.set(rgba);
      this.dirty = true;
    }
    layout() {
      const box = this.canvas.parentElement.getBoundingClientRect();
      const scale = window.devicePixelRatio || 1;
      const w = Math.max(1, Math.floor(Math.min(box.width, (box.height * 4) / 3)));
      const h = Math.max(1, Math.floor((w * 3) / 4));
      const iw = this.image ? this.image.width : 320;
      const ih = this.image ? this.image.height : 200;
      // The whole factor nearest to the one that reaches the box, in each direction.
      const fx = Math.max(1, Math.round((w * scale) / iw));
      const fy = Math.max(1, Math.round((h * scale) / ih));
      const key = `${w}x${h}@${fx}x${fy}`;
      if (key === this.layoutKey) return false;
      this.layoutKey = key;
      this.canvas.style.width = `${w}px`;
      this.canvas.style.height = `${h}px`;
      this.canvas.width = iw * fx;
      this.canvas.height = ih * fy;
      return true;
    }
    paint() {
      const moved = this.layout();
      if (!this.image || (!this.dirty && !moved)) return;
      this.sourceContext.putImageData(this.image, 0, 0);
      this.context.imageSmoothingEnabled = false;
      this.context.drawImage(this.source, 0, 0, this.canvas.width, this.canvas.height);
      this.dirty = false;
    }
  }

  // ---- the music: the module renders it, its ticks at their sample positions; an audio worklet
  // plays it. Without sound (mute, or no audio output) the clock alone pulls it, unheard.
  class WorkletMusic {
    constructor(module, context, node) {
      this.module = module;
      this.context = context;
      this.node = node;
      this.rate = context.sampleRate;
      this.produced = 0;
      this.played = 0;
      this.underruns = 0;
      this.missing = 0;
      this.ended = false;
      node.port.onmessage = (event) => {
        this.played = event.data.played;
        this.underruns = event.data.underruns;
        this.missing = event.data.missing;
        this.feed();
      };
    }
    // Keeps QUEUE_SECONDS of music ahead of the worklet.
    feed() {
      if (this.ended) return;
      const target = Math.ceil(this.rate * QUEUE_SECONDS);
      while (this.produced - this.played < target) {
        const n = Math.min(BLOCK_FRAMES, target - (this.produced - this.played));
        const ptr = this.module._fc_render(n);
        const pcm = new Int16Array(this.module.HEAPU8.buffer, ptr, 2 * n);
        const left = new Float32Array(n);
        const right = new Float32Array(n);
        for (let i = 0; i < n; i += 1) {
          left[i] = pcm[2 * i] / 32768;
          right[i] = pcm[2 * i + 1] / 32768;
        }
        this.node.port.postMessage({ left, right }, [left.buffer, right.buffer]);
        this.produced += n;
      }
    }
    pause(paused) {
      if (paused) this.context.suspend();
      else this.context.resume();
    }
    // The release tail has been rendered: the worklet plays out what it holds.
    end() {
      this.ended = true;
      this.node.port.postMessage({ end: true });
      const left = (this.produced - this.played) / this.rate;
      setTimeout(() => this.context.close(), 1000 * left + 500);
    }
  }

  class ClockMusic {
    constructor(module, rate) {
      this.module = module;
      this.rate = rate;
      this.produced = 0;
      this.underruns = 0;
      this.missing = 0;
      this.start = performance.now();
      this.pausedAt = null;
      this.ended = false;
      this.timer = setInterval(() => this.feed(), 10);
    }
    feed() {
      if (this.ended || this.pausedAt !== null) return;
      const due = Math.floor(((performance.now() - this.start) * this.rate) / 1000);
      while (this.produced < due) {
        const n = Math.min(BLOCK_FRAMES, due - this.produced);
        this.module._fc_render(n);
        this.produced += n;
      }
    }
    pause(paused) {
      if (paused && this.pausedAt === null) this.pausedAt = performance.now();
      if (!paused && this.pausedAt !== null) {
        this.start += performance.now() - this.pausedAt;
        this.pausedAt = null;
      }
    }
    end() {
      this.ended = true;
      clearInterval(this.timer);
    }
  }

  // ---- a one-shot wake-up at a moment, held while the page is paused
  const channel = new MessageChannel();
  let soon = null;
  channel.port1.onmessage = () => {
    const f = soon;
    soon = null;
    if (f) f();
  };
  class Waiter {
    constructor() {
      this.pending = null;
      this.timer = null;
      this.paused = false;
    }
    at(deadline, fire) {
      this.pending = { deadline, fire };
      this.arm();
    }
    arm() {
      clearTimeout(this.timer);
      if (this.paused || !this.pending) return;
      const delay = this.pending.deadline - performance.now();
      const go = () => this.fire();
      // Timers count whole milliseconds and, nested, wait 4 ms at the least: the last
      // millisecond before a deadline goes by in message tasks instead.
      if (delay >= 1) {
        this.timer = setTimeout(go, Math.floor(delay));
      } else {
        soon = go;
        channel.port2.postMessage(0);
      }
    }
    fire() {
      if (this.paused || !this.pending) return;
      if (this.pending.deadline > performance.now()) {
        this.arm(); // a timer that fired a little early
        return;
      }
      const { fire } = this.pending;
      this.pending = null;
      fire();
    }
    // While paused nothing fires; on resume what is pending is due at once.
    setPaused(paused) {
      this.paused = paused;
      if (!paused && this.pending) this.pending.deadline = performance.now();
      this.arm();
    }
  }

  // ---- the page
  const options = readOptions(window.location.search);
  const elements = {
    stage: document.getElementById('stage'),
    canvas: document.getElementById('screen'),
    start: document.getElementById('start'),
    prompt: document.getElementById('prompt'),
    error: document.getElementById('error'),
    info: document.getElementById('info'),
    fullscreen: document.getElementById('fullscreen'),
  };
  const display = new Display(elements.canvas);
  const waiter = new Waiter();
  let module = null;
  let music = null;
  let pacer = new Pacer(options.fps);
  let overlay = false;
  const pauses = { key: false, hidden: false };
  const swallowed = new Set();
  const touches = new Map(); // pointer id: when the finger landed
  let held = null; // the frame waiting for its deadline

  // What the tests read: the run's state, its presents and its music's health.
  const report = {
    state: 'loading', // loading, ready, running, ended, error
    options,
    rate: 0,
    audio: 'none', // worklet, clock (no sound) or none
    presents: [], // performance.now() of each frame's present
    lateness: [], // how long after its deadline each frame was presented
    stages: [], // {stage, at, frame}: each stage as it was first seen at a present or idle
    clickAt: 0,
    firstFrameAt: 0,
    underruns: 0,
    missing: 0,
    runEndedAt: 0, // the demo returned
    endedAt: 0, // its music's tail too
    message: '',
  };

  // Calls an export that returns at once; ccall would take it for one that waits, as the run does.
  function callNow(name, ...args) {
    const strings = [];
    const values = args.map((a) => {
      if (typeof a !== 'string') return a;
      strings.push(module.allocateUTF8(a));
      return strings[strings.length - 1];
    });
    try {
      return module[`_${name}`](...values);
    } finally {
      strings.forEach((p) => module._free(p));
    }
  }

  function stageNow() {
    return module ? module.UTF8ToString(module._fc_stage()) : '';
  }

  function noteStage() {
    const stage = stageNow();
    const last = report.stages[report.stages.length - 1];
    if (!last || last.stage !== stage) report.stages.push({ stage, at: performance.now(), frame: module._fc_frame() });
  }

  const host = {
    // A finished frame: shown at its deadline, then the run goes on.
    present(rgba, width, height, wakeUp) {
      // The module draws the next frame only after this one is shown: one copy is enough.
      if (!held || held.length !== rgba.length) held = new Uint8Array(rgba.length);
      held.set(rgba);
      const image = held;
      const deadline = pacer.next(performance.now());
      waiter.at(deadline, () => {
        display.set(image, width, height);
        const now = performance.now();
        report.presents.push(now);
        report.lateness.push(now - deadline);
        if (!report.firstFrameAt) report.firstFrameAt = now;
        noteStage();
        if (music) music.feed();
        wakeUp();
      });
    },
    show(rgba, width, height) {
      display.set(rgba, width, height);
    },
    idle(wakeUp) {
      noteStage();
      waiter.at(performance.now() + IDLE_MS, () => {
        if (music) music.feed();
        wakeUp();
      });
    },
  };

  function setPaused() {
    const paused = pauses.key || pauses.hidden;
    if (paused === waiter.paused) return;
    if (music) music.pause(paused);
    if (!paused) pacer.reanchor(); // the frames go on from now, not from before the pause
    waiter.setPaused(paused);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (elements.stage.requestFullscreen) elements.stage.requestFullscreen().catch(() => {});
  }

  function perform(action) {
    if (action === 'fullscreen') toggleFullscreen();
    if (action === 'overlay') overlay = !overlay;
    if (action === 'pause' && report.state === 'running') {
      pauses.key = !pauses.key;
      setPaused();
    }
  }

  function key(event, down) {
    const running = report.state === 'running';
    if (running && KEPT.has(event.code)) event.preventDefault();
    if (!down && swallowed.delete(event.code)) return; // the release of a page key
    const action = PLAYER_KEYS[event.code];
    if (down && action && (running || action === 'fullscreen')) {
      event.preventDefault();
      swallowed.add(event.code);
      if (!event.repeat) perform(action);
      return;
    }
    if (running) {
      const code = SET1[event.code] || 0;
      module._fc_key(down ? code : code | RELEASE);
    } else if (down && (event.code === 'Enter' || event.code === 'Space')) {
      event.preventDefault();
      start();
    }
  }

  // ---- the info panel, as the window's: scene, frame, frame rate, song step, paused
  let infoShown = '';
  function infoLine(now) {
    const stage = stageNow() || 'start';
    let line = stage;
    if (stage !== 'wait') {
      const recent = report.presents.filter((t) => now - t <= 1000);
      const fps = recent.length > 1 ? (recent.length - 1) / ((recent[recent.length - 1] - recent[0]) / 1000) : 0;
      line += `  frame ${module._fc_frame()}  ${fps.toFixed(1)} fps`;
    }
    const step = module._fc_song_step();
    if (step >= 0) line += `  step ${step}`;
    if (waiter.paused) line += '  paused';
    return line;
  }

  function animate() {
    display.paint();
    const text = overlay && module && report.state !== 'ready' ? infoLine(performance.now()) : '';
    if (text !== infoShown) {
      elements.info.textContent = text;
      elements.info.hidden = text === '';
      infoShown = text;
    }
    if (text !== '') {
      // In the picture's top-left corner, as in the window.
      const box = elements.canvas.getBoundingClientRect();
      elements.info.style.left = `${box.left + 8}px`;
      elements.info.style.top = `${box.top + 8}px`;
    }
    window.requestAnimationFrame(animate);
  }

  // The run goes on without sound; the console says why.
  function silent(error) {
    report.message = `no audio output (${error.message || error}); the music is silent`;
    console.warn(`flamecube: ${report.message}`);
  }

  async function openMusic(context) {
    if (!context) return new ClockMusic(module, 44100);
    try {
      await context.audioWorklet.addModule('audio-worklet.js');
      const node = new AudioWorkletNode(context, 'flamecube-music', { numberOfInputs: 0, outputChannelCount: [2] });
      node.connect(context.destination);
      await context.resume();
      return new WorkletMusic(module, context, node);
    } catch (error) {
      silent(error);
      context.close();
      return new ClockMusic(module, context.sampleRate || 44100);
    }
  }

  async function start() {
    if (report.state !== 'ready' && report.state !== 'ended') return;
    report.state = 'starting';
    report.clickAt = performance.now();
    // Made inside the gesture: browsers let a page make sound only after one.
    let context = null;
    if (!options.mute) {
      try {
        context = new AudioContext({ latencyHint: 'interactive' });
      } catch (error) {
        silent(error);
      }
    }
    music = await openMusic(context);
    report.audio = music instanceof WorkletMusic ? 'worklet' : 'clock';
    report.rate = music.rate;
    report.presents = [];
    report.lateness = [];
    report.stages = [];
    report.firstFrameAt = 0;
    pacer = new Pacer(options.fps);
    const muted = report.audio === 'clock' ? 1 : 0; // nobody hears it: spare the emulator
    const ok = callNow('fc_prepare', options.scene, options.seed, options.core, music.rate, muted);
    if (ok !== 0) return fail('the run could not be prepared');
    elements.start.hidden = true;
    report.state = 'running';
    pauses.key = false;
    setPaused(); // a tab hidden while the run was being prepared
    music.feed();
    await module.ccall('fc_run', null, [], [], { async: true });
    report.runEndedAt = performance.now();
    report.state = 'ending';
    noteStage();
    // The release tail: the notes die away before the music ends.
    await new Promise((resolve) => {
      const drain = () => {
        music.feed();
        if (module._fc_tail_finished()) resolve();
        else setTimeout(drain, 20);
      };
      drain();
    });
    report.underruns = music.underruns;
    report.missing = music.missing;
    music.end();
    report.endedAt = performance.now();
    report.state = 'ended';
    elements.prompt.textContent = 'Click to play again';
    elements.start.classList.add('again');
    elements.start.hidden = false;
  }

  function fail(message) {
    report.state = 'error';
    report.message = message;
    elements.error.textContent = message;
    elements.error.hidden = false;
    elements.prompt.hidden = true;
  }

  // A whole headless run inside the page's module (the exactness tests): its logs and its audio's digest.
  async function headless({ scene = 'all', seed = 1234, core = 'nuked', fps = GRAPHICS_FPS, escapeTick = 1, audio = true }) {
    if (report.state !== 'ready' && report.state !== 'ended') throw new Error(`no headless run while ${report.state}`);
    const started = performance.now();
    const status = callNow('fc_headless', scene, seed, core, fps, escapeTick, audio ? 1 : 0);
    const ms = performance.now() - started;
    const frames = module._fc_headless_pcm_frames();
    const pcm = new Uint8Array(module.HEAPU8.buffer, module._fc_headless_pcm(), frames * 4).slice();
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', pcm));
    return {
      status,
      ms,
      frameLog: module.UTF8ToString(module._fc_headless_frame_log()),
      oplLog: module.UTF8ToString(module._fc_headless_opl_log()),
      pcmFrames: frames,
      pcmSha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''),
    };
  }

  window.flamecube = {
    report,
    headless,
    stage: stageNow,
    frame: () => (module ? module._fc_frame() : 0),
    paused: () => waiter.paused,
    underruns: () => (music ? music.underruns : 0),
  };

  window.addEventListener('keydown', (event) => key(event, true));
  window.addEventListener('keyup', (event) => key(event, false));
  elements.start.addEventListener('click', () => start());
  elements.fullscreen.addEventListener('click', (event) => {
    event.stopPropagation();
    toggleFullscreen();
  });
  elements.canvas.addEventListener('dblclick', toggleFullscreen);
  // A tap is Escape: down when the finger lands, up when it lifts, but held for two frames at
  // least, so that even the quickest tap is seen by a scene that polls once a frame.
  elements.stage.addEventListener('pointerdown', (event) => {
    if (event.pointerType !== 'touch' || report.state !== 'running') return;
    touches.set(event.pointerId, performance.now());
    module._fc_key(ESCAPE);
  });
  const lift = (event) => {
    const down = touches.get(event.pointerId);
    if (down === undefined || !touches.delete(event.pointerId) || report.state !== 'running') return;
    const release = () => {
      if (report.state === 'running') module._fc_key(ESCAPE | RELEASE);
    };
    setTimeout(release, Math.max(0, down + TAP_HOLD_MS - performance.now()));
  };
  elements.stage.addEventListener('pointerup', lift);
  elements.stage.addEventListener('pointercancel', lift);
  document.addEventListener('visibilitychange', () => {
    pauses.hidden = document.visibilityState === 'hidden';
    if (report.state === 'running') setPaused();
  });

  if (options.errors.length > 0) {
    fail(errorLine(options.errors));
    report.state = 'error';
  }
  window.requestAnimationFrame(animate);
  window
    .createFlamecube({ webHost: host })
    .then((instance) => {
      module = instance;
      if (report.state === 'error') return;
      report.state = 'ready';
      elements.prompt.textContent = 'ontouchstart' in window ? 'Tap to start' : 'Click to start';
    })
    .catch((error) => fail(`the demo could not be loaded: ${error.message || error}`));
})();
