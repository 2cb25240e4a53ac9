// page: the flamecube page: the address read by the module's option table, the start screen, the
// run with its host (frames at the deadlines the module's pacer sets), the panels, the notices, the report.
import { Display } from './display.js';
import { ESCAPE_STAND_IN, listenKeys, listenTaps } from './input.js';
import { moduleFiles } from './inline.js';
import { callNow, textOf } from './module.js';
import { musicUntilSound, openMusic } from './music.js';
import { Awake, Fullscreen } from './screen.js';
import { Waiter } from './waiter.js';
import { LATE_SOUND, MOTION, NO_SOUND, creditsHint, fullscreenHint, keysHint, startWords } from './words.js';

const IDLE_MS = 8; // between two polls of the final wait
const SHOWN_ERRORS = 4; // of the address's problems; the rest are counted
// How long the audio may take to start before the run plays without sound: a browser without a
// sound device may never start it (Firefox's resume() then never settles).
const AUDIO_START_MS = 1500;
const NOTICE_MS = 5000;
const NO_SOUND_MS = 8000;
const REMEMBERED = 'flamecube.'; // the settings the page keeps, as localStorage keys with this prefix

// A setting kept from an earlier visit, '' when there is none or the browser keeps nothing.
function remembered(key) {
  try {
    return window.localStorage.getItem(REMEMBERED + key) || '';
  } catch {
    return '';
  }
}

function remember(key, value) {
  try {
    window.localStorage.setItem(REMEMBERED + key, value);
  } catch {
    // a browser that keeps nothing for this page: the choice lasts as long as the page
  }
}

// The address's problems as one line: the first few, then how many more.
function errorLine(errors) {
  const more = errors.length - SHOWN_ERRORS;
  return errors.slice(0, SHOWN_ERRORS).join('; ') + (more > 0 ? `; and ${more} more` : '');
}

// This page's address with `seed` for the run's: the same run again, with the address's other choices.
function runLink(seed) {
  const params = new URLSearchParams(window.location.search);
  params.set('seed', String(seed));
  return new URL(`?${params}`, window.location.href).href;
}

// Starts the page; returns what the entries add to window.flamecube: the page's state and module.
export function startPage() {
  const byId = (id) => document.getElementById(id);
  const elements = {
    stage: byId('stage'),
    canvas: byId('screen'),
    start: byId('start'),
    play: byId('play'),
    error: byId('error'),
    motion: byId('motion'),
    hint: byId('hint'),
    lastRun: byId('last-run'),
    lastSeed: byId('last-seed'),
    lastLink: byId('last-link'),
    info: byId('info'),
    status: byId('status'),
    run: byId('run'),
    seed: byId('seed'),
    runLink: byId('run-link'),
    copy: byId('copy'),
    help: byId('help'),
    paused: byId('paused'),
    notice: byId('notice'),
    fullscreen: byId('fullscreen'),
    bar: byId('bar'),
  };
  const waiter = new Waiter();
  const awake = new Awake();
  let module = null;
  let view = null; // the picture's box in the screen's pixels, for the look
  const display = new Display(elements.canvas, (width, height) => {
    view = [width, height];
    if (module) module._fc_view(width, height);
  });
  let music = null;
  let gain = 1;
  let paused = false; // by the player, or a hidden tab
  let held = null; // the frame waiting for its deadline
  let lastPointer = 'mouse';
  let notice = { text: '', until: 0 };

  // What the tests read: the run's state, its presents and its music's health.
  const report = {
    state: 'loading', // loading, ready, starting, running, ending, ended, error
    module: '', // the module's flavour loaded: simd or plain
    rate: 0,
    audio: 'none', // worklet, clock (no sound) or none
    presents: [], // performance.now() of each frame's present
    polls: 0, // of the final wait
    lateness: [], // how long after its deadline each frame was presented
    stages: [], // {stage, at, frame}: each stage as it was first seen at a present or idle
    clickAt: 0,
    firstFrameAt: 0,
    underruns: 0,
    missing: 0,
    late: 0, // chip writes that reached the worklet after their frame had played
    runEndedAt: 0, // the demo returned
    endedAt: 0, // its music's tail too
    message: '',
    seed: -1, // the run's
    restarts: 0, // runs started again by R
    loops: 0, // by L's loop
    arrivals: [], // {at, frame, shownAt}: each place moved to as it was reached (`frame` the music's), and first shown
    notices: [], // every notice shown, in order
    shown: null, // {stage, frame, width, height, shownHeight}: what the canvas was last given
  };
  // Screen Wake Lock: off, held, refused or unavailable.
  Object.defineProperty(report, 'wakeLock', { get: () => awake.state, enumerable: true });
  const running = () => report.state === 'running';
  const playing = () => report.state === 'running' || report.state === 'ending';

  function stageNow() {
    return module ? module.UTF8ToString(module._fc_stage()) : '';
  }

  function noteStage() {
    const stage = stageNow();
    const last = report.stages[report.stages.length - 1];
    if (!last || last.stage !== stage) report.stages.push({ stage, at: performance.now(), frame: module._fc_frame() });
  }

  function notify(text, ms = NOTICE_MS) {
    notice = { text, until: performance.now() + ms };
    report.notices.push(text);
  }

  function showNow(image, width, height, shownHeight) {
    display.set(image, width, height, shownHeight);
    report.shown = { stage: stageNow(), frame: module._fc_frame(), width, height, shownHeight };
    const arrival = report.arrivals[report.arrivals.length - 1];
    if (arrival && !arrival.shownAt) arrival.shownAt = performance.now();
  }

  // The module's side of the page (host_library.js calls it).
  const host = {
    // A finished frame: shown `delayMs` from now, at its deadline; then the run goes on.
    present(rgba, width, height, shownHeight, delayMs, wakeUp) {
      // The module draws the next frame only after this one is shown: one copy is enough.
      if (!held || held.length !== rgba.length) held = new Uint8Array(rgba.length);
      held.set(rgba);
      const image = held;
      const deadline = performance.now() + delayMs;
      waiter.at(deadline, () => {
        showNow(image, width, height, shownHeight);
        const now = performance.now();
        report.presents.push(now);
        report.lateness.push(now - deadline);
        if (!report.firstFrameAt) report.firstFrameAt = now;
        noteStage();
        if (music) music.feed();
        wakeUp();
      });
    },
    show(rgba, width, height, shownHeight) {
      showNow(rgba, width, height, shownHeight);
    },
    remember,
    idle(wakeUp) {
      report.polls += 1;
      noteStage();
      waiter.at(performance.now() + IDLE_MS, () => {
        if (music) music.feed();
        wakeUp();
      });
    },
    paused(p) {
      paused = p;
      if (music) music.pause(p);
      waiter.setPaused(p);
    },
    arrived(frame) {
      report.arrivals.push({ at: performance.now(), frame });
      if (music) music.seek(frame);
    },
    gain(g) {
      gain = g;
      if (music) music.setGain(g);
    },
  };

  const fullscreen = new Fullscreen(elements.stage, (active) => {
    if (active && playing()) notify(fullscreenHint(fullscreen.locked, ESCAPE_STAND_IN));
  });
  if (!fullscreen.available) elements.fullscreen.hidden = true;
  const toggleFullscreen = () => fullscreen.toggle();

  // The seek bar: the scenes as bands of their colours, the run's place as its handle.
  let bands = '';
  function showBar(at) {
    if (!bands) {
      const [object, credits] = [1, 2].map((s) => 100 * module._fc_timeline_at(s));
      bands = `linear-gradient(to right, #446 ${object}%, #a42 ${object}% ${credits}%, #555 ${credits}%)`;
      elements.bar.style.background = bands;
    }
    if (!barHeld) elements.bar.value = String(Math.round(1000 * at));
  }
  let barHeld = false; // the handle is being dragged: the run goes where it is let go
  elements.bar.addEventListener('pointerdown', () => {
    barHeld = true;
  });
  elements.bar.addEventListener('change', () => {
    barHeld = false;
    if (running() && module._fc_seek_to(Number(elements.bar.value) / 1000) === 3) waiter.setPaused(false);
  });

  // ---- the panels, as the window's: the status in the picture's top-left corner, the help centred
  const shown = {};
  function panel(element, text, key = element.id) {
    if (text === shown[key]) return;
    element.textContent = text.replace(/\n$/, '');
    element.hidden = text === '';
    shown[key] = text;
  }
  function showIf(element, visible) {
    if (element.hidden === visible) element.hidden = !visible;
  }

  // What stands for Escape now, in the words of the notices.
  const escapeKey = () => (fullscreen.escapeLeaves ? ESCAPE_STAND_IN : 'Escape');
  const helpExtra = fullscreen.lockable || !fullscreen.available ? '' :
    `\n  In fullscreen, where Escape leaves it, ${ESCAPE_STAND_IN} shortens the demo.\n`;

  function animate() {
    display.paint();
    const live = module && playing();
    const status = live ? textOf(module, 'fc_status') : '';
    const details = live && module._fc_details() === 1;
    panel(elements.status, status);
    showIf(elements.run, details);
    const at = details ? module._fc_timeline_at(-1) : -1;
    showIf(elements.bar, at >= 0);
    if (at >= 0) showBar(at);
    showIf(elements.info, status !== '' || details);
    const help = live ? textOf(module, 'fc_help') : '';
    panel(elements.help, help === '' ? '' : help + helpExtra);
    showIf(elements.paused, Boolean(live && module._fc_paused() === 1 && document.visibilityState === 'visible'));
    if (!elements.info.hidden) {
      const box = elements.canvas.getBoundingClientRect();
      elements.info.style.left = `${box.left + 8}px`;
      elements.info.style.top = `${box.top + 8}px`;
    }
    // A passing notice first; during the credits' wait, how to end it.
    let text = performance.now() < notice.until ? notice.text : '';
    if (text === '' && running() && stageNow() === 'wait') text = creditsHint(escapeKey());
    panel(elements.notice, text);
    window.requestAnimationFrame(animate);
  }

  // The run goes on without sound; the console says why.
  function silent(error) {
    report.message = `no audio output (${error.message || error}); the music is silent`;
    console.warn(`flamecube: ${report.message}`);
  }

  // The music: through the audio worklet, or by the clock alone (muted by the address, no sound
  // device, or an audio start that never comes).
  async function openSound() {
    if (module._fc_muted()) return openMusic(module, null, silent);
    let context = null;
    try {
      // Made inside the gesture: browsers let a page make sound only after one.
      context = new AudioContext({ latencyHint: 'interactive' });
    } catch (error) {
      silent(error);
      return openMusic(module, null, silent);
    }
    const opening = openMusic(module, context, silent);
    let timer = 0;
    const late = new Promise((resolve) => {
      timer = setTimeout(() => resolve(null), AUDIO_START_MS);
    });
    const started = await Promise.race([opening, late]);
    clearTimeout(timer);
    if (started) return started;
    silent(new Error(`the audio did not start within ${AUDIO_START_MS} ms`));
    // Should it start after all, the music joins the run where it is; after the run it ends at
    // once (closing its context).
    const clock = musicUntilSound(module, context.sampleRate);
    opening.then((late) => (late.audible ? joinLate(clock, late) : late.end()), () => {});
    return clock;
  }

  // The audio answered after the run had begun without it: the worklet takes over from the clock.
  function joinLate(clock, late) {
    if (music !== clock || !running()) {
      late.end();
      return;
    }
    late.setGain(gain);
    late.join(clock.handOver());
    if (paused) late.pause(true);
    music = late;
    report.audio = 'worklet';
    report.message = '';
    notify(LATE_SOUND);
  }

  function showSeed(seed) {
    report.seed = seed;
    const link = runLink(seed);
    for (const [s, a] of [[elements.seed, elements.runLink], [elements.lastSeed, elements.lastLink]]) {
      s.textContent = String(seed);
      a.href = link;
    }
  }

  // One run, and again while R asks for it: the same audio goes on, its chip started afresh each time.
  async function runDemo(silentRun) {
    callNow(module, 'fc_remembered', remembered('crt'), remembered('crt-mask'));
    let moving = false;
    for (let again = 0; ; again = 1) {
      if (module._fc_prepare(music.rate, silentRun, again) !== 0) return false;
      showSeed(module._fc_seed());
      report.state = 'running';
      waiter.setPaused(false);
      module._fc_hidden(document.visibilityState === 'hidden' ? 1 : 0); // a tab hidden while the run was prepared
      if (!moving) music.start(again === 1); // R's run: the music's frame 0 again; a move's: where it arrives
      await module.ccall('fc_run', null, [], [], { async: true });
      if (module._fc_loop()) report.loops += 1;
      else if (!module._fc_restarting()) return true;
      moving = module._fc_moving() === 1;
      if (!moving) report.restarts += 1;
      report.presents = [];
      report.lateness = [];
      report.stages = [];
    }
  }

  async function start() {
    if (report.state !== 'ready' && report.state !== 'ended') return;
    report.state = 'starting';
    report.clickAt = performance.now();
    elements.play.disabled = true;
    elements.play.textContent = 'Starting\u2026';
    awake.set(true); // inside the gesture, as some browsers ask
    music = await openSound();
    music.setGain(gain);
    music.renderAhead?.();
    report.audio = music.audible ? 'worklet' : 'clock';
    report.rate = music.rate;
    report.presents = [];
    report.lateness = [];
    report.stages = [];
    report.firstFrameAt = 0;
    elements.start.hidden = true;
    if (!music.audible && !module._fc_muted()) notify(NO_SOUND, NO_SOUND_MS);
    const silentRun = music.audible || music.waitsForSound ? 0 : 1; // nobody hears it: spare the emulator
    if (!(await runDemo(silentRun))) return fail('the run could not be prepared');
    report.runEndedAt = performance.now();
    report.state = 'ending';
    noteStage();
    // The release tail: the notes die away before the music ends.
    await music.finish();
    report.underruns = music.underruns;
    report.missing = music.missing;
    report.late = music.late;
    music.end();
    awake.set(false);
    report.endedAt = performance.now();
    report.state = 'ended';
    elements.play.textContent = startWords(true);
    elements.play.disabled = false;
    elements.start.classList.add('again');
    elements.lastRun.hidden = false;
    elements.start.hidden = false;
    elements.play.focus({ preventScroll: true });
  }

  function fail(message) {
    report.state = 'error';
    report.message = message;
    elements.error.textContent = message;
    elements.error.hidden = false;
    elements.play.hidden = true;
    elements.start.hidden = false;
    awake.set(false);
  }

  const page = {
    module: () => module,
    playing,
    running,
    start,
    restart: () => waiter.setPaused(false), // the run goes by unseen to its end, then starts again
    toggleFullscreen,
    escapeLeaves: () => fullscreen.escapeLeaves,
  };
  listenKeys(page);
  listenTaps(elements.stage, page, (kind) => {
    lastPointer = kind;
  });
  elements.start.addEventListener('click', (event) => {
    if (event.target.closest('a')) return; // a link goes where it leads
    start();
  });
  elements.fullscreen.addEventListener('click', (event) => {
    event.stopPropagation();
    toggleFullscreen();
  });
  elements.copy.addEventListener('click', () => {
    const done = () => notify('link to this run copied', 2500);
    const refused = () => notify('copy the link from its menu', 2500);
    if (navigator.clipboard?.writeText) navigator.clipboard.writeText(elements.runLink.href).then(done, refused);
    else refused();
  });
  // A double-click is the mouse's: two quick taps are two Escapes, not a fullscreen toggle.
  elements.canvas.addEventListener('dblclick', () => {
    if (lastPointer !== 'touch') toggleFullscreen();
  });
  document.addEventListener('visibilitychange', () => {
    if (running()) module._fc_hidden(document.visibilityState === 'hidden' ? 1 : 0);
  });

  elements.hint.textContent = keysHint();
  if (window.matchMedia?.('(prefers-reduced-motion: reduce)').matches) {
    elements.motion.textContent = MOTION;
    elements.motion.hidden = false;
  }

  window.flamecube = {
    report,
    stage: stageNow,
    frame: () => (module ? module._fc_frame() : 0),
    paused: () => (module ? module._fc_paused() === 1 : false),
    // A diagnostic: the audio worklet's underruns so far.
    underruns: () => (music ? music.underruns : 0),
    // The music so far: frames played, underruns, the frames and writes they cost, the lead in
    // seconds, the loudest sample (full scale 1), the frames of the track rendered ahead.
    music: () => (music ? { played: music.played || 0, underruns: music.underruns, missing: music.missing,
      late: music.late, lead: music.lead ? music.lead / music.rate : 0, peak: music.peak || 0,
      tracked: music.tracked || 0 } : null),
  };

  window.requestAnimationFrame(animate);
  moduleFiles()
    .then(({ flavour, options }) => {
      report.module = flavour;
      return window.createFlamecube({ webHost: host, ...options });
    })
    .then((instance) => {
      module = instance;
      if (view) module._fc_view(view[0], view[1]);
      const errors = textOf(module, 'fc_options', window.location.search);
      if (errors !== '') {
        fail(errorLine(errors.trim().split('\n')));
        return;
      }
      report.state = 'ready';
      elements.play.textContent = startWords(false);
      elements.play.disabled = false;
      elements.play.focus({ preventScroll: true });
    })
    .catch((error) => fail(`the demo could not be loaded: ${error.message || error}`));
  return { report, module: () => module };
}
